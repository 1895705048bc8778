#pragma once
// A linked GLSL program. Shaders are written in the common subset of GLSL
// ES 3.00 and GLSL 3.30; the version line is added here for the context we
// got.
#include <string>
#include <unordered_map>

namespace velkoda::gfx {

class GlProgram {
  public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // False with the compiler's message in `error`. Attribute locations are
    // fixed by `layout(location = n)` in the sources.
    bool Build(const std::string& vertex, const std::string& fragment, bool es, std::string& error);
    void Use() const;
    int Uniform(const char* name); // -1 when the program has none of that name
    unsigned Id() const { return id_; }

  private:
    unsigned id_ = 0;
    std::unordered_map<std::string, int> uniforms_;
};

} // namespace velkoda::gfx
