# The browser program: velkoda.js + velkoda.wasm + velkoda.data (the assets,
# preloaded by the page), which scripts/web/stage turns into the served
# folder with web/index.html. The assets are the host build's, with the clip
# left out (the page streams it) and the fonts cut to the characters used.
set(VELKODA_WEB_ASSETS ${CMAKE_BINARY_DIR}/web-assets)
add_custom_command(
    OUTPUT ${VELKODA_WEB_ASSETS}/manifest.txt
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/web/prepare-assets ${VELKODA_HOST_ASSETS} ${VELKODA_WEB_ASSETS}
    DEPENDS ${VELKODA_HOST_ASSETS}/manifest.txt ${PROJECT_SOURCE_DIR}/scripts/web/prepare-assets
    COMMENT "Preparing the assets for the browser"
    VERBATIM)
add_custom_target(velkoda_web_assets DEPENDS ${VELKODA_WEB_ASSETS}/manifest.txt)

add_executable(velkoda WebApp.cpp WebProbe.cpp)
add_dependencies(velkoda velkoda_web_assets)
target_include_directories(velkoda PRIVATE ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(velkoda PRIVATE
    velkoda::scenes velkoda::engine velkoda::common velkoda::table velkoda::device velkoda::video
    velkoda_online_game velkoda_net velkoda_warnings)
target_link_options(velkoda PRIVATE
    -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=67108864
    -sFORCE_FILESYSTEM=1
    "-sEXPORTED_FUNCTIONS=_main,_velkoda_probe,_velkoda_storage_ready,_velkoda_net_page_away"
    "-sEXPORTED_RUNTIME_METHODS=UTF8ToString"
    "SHELL:--preload-file ${VELKODA_WEB_ASSETS}@/assets")
set_property(TARGET velkoda APPEND PROPERTY LINK_DEPENDS ${VELKODA_WEB_ASSETS}/manifest.txt)
