/*
 * Compares the world heights of a die's markers and turns the highest one's name into the face
 * number.
 */
#include "table/FaceReader.h"

#include "table/SymbolButtons.h"

namespace velkoda {

int FaceReader::UpFace() const {
    if (faceMarkers.empty() || !faceMarkers[0]) return -1;
    // The search starts from this marker, so it must exist; later empty ones are skipped.
    const Transform* best = faceMarkers[0];
    for (const Transform* marker : faceMarkers)
        if (marker && marker->Position().y > best->Position().y) best = marker;
    return SymbolButtons::ButtonNumber(best->Object().Name());
}

void FaceReader::OnCloned(const CloneMap& m) {
    for (auto& marker : faceMarkers)
        marker = m.Map(marker);
    body_ = nullptr;
}

} // namespace velkoda
