#pragma once
// The result panel: six result images that the scene can hide.
#include "platform/engine/Ui.h"
#include "table/FaceReader.h"

#include <string>
#include <vector>

namespace velkoda {

class ResultPanel : public Behaviour<ResultPanel> {
  public:
    std::vector<GameObject*> dice;
    std::vector<Image*> resultImages = std::vector<Image*>(6, nullptr);
    std::vector<std::string> facePictures = std::vector<std::string>(6);

    bool showOnDice = false;

  private:
    std::vector<FaceReader*> faceReaders_;

  public:
    void Start() override {
        dice.assign(6, nullptr);
        faceReaders_.assign(6, nullptr);
    }
    // Hides the parent object of every result image.
    void HideResults();
    void OnCloned(const CloneMap& m) override {
        for (auto& o : dice)
            o = m.Map(o);
        for (auto& i : resultImages)
            i = m.MapComponent(i);
    }
};

} // namespace velkoda
