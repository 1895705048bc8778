/*
 * Passes the arguments after the program name to RunApp, whose result becomes the exit code.
 */
#include "app/App.h"
#include "platform/engine/StartupTrace.h"

int main(int argc, char** argv) {
    velkoda::startup_trace::Mark("main");
    return velkoda::RunApp(std::vector<std::string>(argv + 1, argv + argc));
}
