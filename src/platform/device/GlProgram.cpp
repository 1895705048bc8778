/*
 * Builds an OpenGL program from two shader sources and looks up its uniforms. Build has to succeed
 * before Use or Uniform make sense, and all of it, the destructor included, needs the GL context
 * to be current.
 */
#include "platform/device/GlProgram.h"

#include <GLES3/gl3.h>

#include <vector>

namespace velkoda::gfx {

namespace {
// Returns 0 with the compiler's log in error, or a shader that the caller must delete.
unsigned Compile(GLenum type, const std::string& src, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* text = src.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // At least one zeroed character, so an empty log still reads as a terminated string.
        std::vector<char> log(static_cast<std::size_t>(len > 1 ? len : 1));
        glGetShaderInfoLog(s, len, nullptr, log.data());
        error = std::string(type == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}
} // namespace

GlProgram::~GlProgram() {
    if (id_) glDeleteProgram(id_);
}

bool GlProgram::Build(const std::string& vertex, const std::string& fragment, bool es, std::string& error) {
    // The version line must come first in GLSL, so the sources passed in must not carry their own.
    const std::string head = es ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    unsigned vs = Compile(GL_VERTEX_SHADER, head + vertex, error);
    if (!vs) return false;
    unsigned fs = Compile(GL_FRAGMENT_SHADER, head + fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // Attached shaders are only marked here; GL frees them along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(id_, sizeof log, nullptr, log);
        error = std::string("link: ") + log;
        glDeleteProgram(id_);
        // Keeps the destructor from deleting the program again.
        id_ = 0;
        return false;
    }
    return true;
}

void GlProgram::Use() const {
    glUseProgram(id_);
}

int GlProgram::Uniform(const char* name) {
    auto it = uniforms_.find(name);
    if (it != uniforms_.end()) return it->second;
    int loc = glGetUniformLocation(id_, name);
    // A name the program doesn't use gives -1, which is cached as well; GL ignores uniform writes
    // to that location.
    uniforms_.emplace(name, loc);
    return loc;
}

} // namespace velkoda::gfx
