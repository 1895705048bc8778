// The browser's pictures: the page's loader (web/loader.js) has the
// browser's own image decoder turn each streamed picture into an ImageBitmap
// (alpha premultiplied, no colour conversion), kept under the name the game
// asks for; it is uploaded from there straight into the GL texture, and the
// bitmap let go. Nothing is decoded in the program, and nothing written: the
// page takes its own screenshots.
#include "platform/device/Pictures.h"

#include <GLES3/gl3.h>
#include <emscripten.h>

namespace velkoda::gfx {

namespace {
// 1: uploaded into the bound texture (its size in out[0], out[1]); 2: on
// its way; 0: none.
// clang-format off
EM_JS(int, velkoda_upload_picture, (const char* asset, int* out), {
    var pictures = Module.velkodaPictures;
    if (!pictures) return 0;
    var name = UTF8ToString(asset);
    var bitmap = pictures.take(name);
    if (!bitmap) return pictures.coming(name) ? 2 : 0;
    // A bitmap is premultiplied already; an image (browsers without
    // bitmaps) is premultiplied by the upload.
    var image = typeof ImageBitmap === 'undefined' || !(bitmap instanceof ImageBitmap);
    if (image) {
        GLctx.pixelStorei(GLctx.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
        GLctx.pixelStorei(GLctx.UNPACK_COLORSPACE_CONVERSION_WEBGL, GLctx.NONE);
    }
    GLctx.texImage2D(GLctx.TEXTURE_2D, 0, GLctx.RGBA8, GLctx.RGBA, GLctx.UNSIGNED_BYTE, bitmap);
    if (image) {
        GLctx.pixelStorei(GLctx.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
        GLctx.pixelStorei(GLctx.UNPACK_COLORSPACE_CONVERSION_WEBGL, GLctx.BROWSER_DEFAULT_WEBGL);
    }
    HEAP32[out >> 2] = bitmap.naturalWidth || bitmap.width;
    HEAP32[(out >> 2) + 1] = bitmap.naturalHeight || bitmap.height;
    if (bitmap.close) bitmap.close();
    return 1;
});
// clang-format on
} // namespace

PictureLoad LoadPicture(const std::string&, const std::string& asset, Texture& out, std::string& why) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    int size[2] = {0, 0};
    const int got = velkoda_upload_picture(asset.c_str(), size);
    if (got != 1) {
        glDeleteTextures(1, &id);
        why = "the page has no picture " + asset;
        return got == 2 ? PictureLoad::NotYet : PictureLoad::Missing;
    }
    glGenerateMipmap(GL_TEXTURE_2D);
    out.id = id;
    out.width = size[0];
    out.height = size[1];
    out.loaded = true;
    out.mipmapped = true;
    return PictureLoad::Loaded;
}

bool WritePng(const std::string&, const std::vector<unsigned char>&, int, int) {
    return false;
}

} // namespace velkoda::gfx
