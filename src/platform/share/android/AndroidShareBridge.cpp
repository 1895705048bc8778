// The Android share bridge, through JNI on the engine's current activity.
// Built into Android builds only (see CMakeLists.txt).
#include "platform/share/ShareBridge.h"

#include <SDL_system.h>
#include <jni.h>

namespace velkoda::share {

namespace {
// Local references go when the frame is popped.
struct LocalFrame {
    JNIEnv* env;
    // Asks for room for at least 32 local references. env is used unchecked here, so callers test
    // it for null before they make a frame.
    explicit LocalFrame(JNIEnv* e) : env(e) { env->PushLocalFrame(32); }
    // Passing nullptr carries no reference out to the enclosing frame, so results must be copied
    // into C++ objects before the scope ends.
    ~LocalFrame() { env->PopLocalFrame(nullptr); }
};

// Holds no JNI state between calls: a JNIEnv belongs to one thread and the activity can be
// replaced, so both are fetched anew each time.
class AndroidShareBridge : public ShareBridge {
  public:
    std::vector<std::string> InstalledPackages() override {
        std::vector<std::string> names;
        auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
        auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
        // Without an environment or activity the result is an empty list, which a caller cannot
        // tell from a phone with no packages.
        if (!env || !activity) return names;
        LocalFrame frame(env);
        jclass activityClass = env->GetObjectClass(activity);
        jobject pm =
            env->CallObjectMethod(activity, env->GetMethodID(activityClass, "getPackageManager",
                                                             "()Landroid/content/pm/PackageManager;"));
        jclass pmClass = env->GetObjectClass(pm);
        jobject list = env->CallObjectMethod(
            pm, env->GetMethodID(pmClass, "getInstalledPackages", "(I)Ljava/util/List;"), 1);
        jclass listClass = env->GetObjectClass(list);
        jint size = env->CallIntMethod(list, env->GetMethodID(listClass, "size", "()I"));
        // Method and field IDs are not references, so they are looked up once and reused for each
        // entry without taking room in the frame.
        jmethodID get = env->GetMethodID(listClass, "get", "(I)Ljava/lang/Object;");
        jclass infoClass = env->FindClass("android/content/pm/PackageInfo");
        jfieldID nameField = env->GetFieldID(infoClass, "packageName", "Ljava/lang/String;");
        for (jint i = 0; i < size; ++i) {
            jobject info = env->CallObjectMethod(list, get, i);
            auto name = static_cast<jstring>(env->GetObjectField(info, nameField));
            const char* utf = env->GetStringUTFChars(name, nullptr);
            // Copies the characters into the vector's own string, since utf is not valid after the
            // release below.
            names.emplace_back(utf);
            env->ReleaseStringUTFChars(name, utf);
            // Each pass makes two references. Freeing them here keeps the frame at eight at most,
            // six from the setup plus these two; 200 packages would otherwise pile up 400.
            env->DeleteLocalRef(info);
            env->DeleteLocalRef(name);
        }
        env->DeleteLocalRef(activity);
        return names;
    }

    void StartChooser(const ShareIntent& intent) override {
        auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
        auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
        if (!env || !activity) return;
        LocalFrame frame(env);
        jclass intentClass = env->FindClass("android/content/Intent");
        jobject i = env->NewObject(intentClass, env->GetMethodID(intentClass, "<init>", "()V"));
        // Reads the constant's value from the Intent class at run time, so the action and extra
        // keys are the platform's own strings.
        auto staticString = [&](const char* name) {
            return env->GetStaticObjectField(intentClass,
                                             env->GetStaticFieldID(intentClass, name, "Ljava/lang/String;"));
        };
        // The setters return the same Intent, so their results are ignored. Those results are
        // still local references: this method makes 17 in its frame, within the 32 reserved.
        env->CallObjectMethod(
            i, env->GetMethodID(intentClass, "setAction", "(Ljava/lang/String;)Landroid/content/Intent;"),
            staticString("ACTION_SEND"));
        env->CallObjectMethod(
            i, env->GetMethodID(intentClass, "setType", "(Ljava/lang/String;)Landroid/content/Intent;"),
            env->NewStringUTF(intent.type.c_str()));
        // putExtra is overloaded; this signature selects the version taking a String value.
        jmethodID putExtra = env->GetMethodID(
            intentClass, "putExtra", "(Ljava/lang/String;Ljava/lang/String;)Landroid/content/Intent;");
        env->CallObjectMethod(i, putExtra, staticString("EXTRA_SUBJECT"),
                              env->NewStringUTF(intent.subject.c_str()));
        env->CallObjectMethod(i, putExtra, staticString("EXTRA_TEXT"),
                              env->NewStringUTF(intent.text.c_str()));
        // Restricts the intent to one package, so the chooser built from it offers only that app's
        // matches.
        env->CallObjectMethod(
            i, env->GetMethodID(intentClass, "setPackage", "(Ljava/lang/String;)Landroid/content/Intent;"),
            env->NewStringUTF(intent.package.c_str()));
        jobject chooser = env->CallStaticObjectMethod(
            intentClass,
            env->GetStaticMethodID(
                intentClass, "createChooser",
                "(Landroid/content/Intent;Ljava/lang/CharSequence;)Landroid/content/Intent;"),
            i, env->NewStringUTF(intent.chooserTitle.c_str()));
        // Started from an activity, the chooser needs no new-task flag, which another kind of
        // context would require.
        jclass activityClass = env->GetObjectClass(activity);
        env->CallVoidMethod(activity,
                            env->GetMethodID(activityClass, "startActivity", "(Landroid/content/Intent;)V"),
                            chooser);
        env->DeleteLocalRef(activity);
    }

    bool OnDevice() const override { return true; }
};
} // namespace

// Each platform's source file defines this same function, so a build must link exactly one of
// them.
std::unique_ptr<ShareBridge> CreatePlatformShareBridge() {
    return std::make_unique<AndroidShareBridge>();
}

} // namespace velkoda::share
