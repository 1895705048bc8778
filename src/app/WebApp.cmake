# The browser program: velkoda.js + velkoda.wasm, which scripts/web/stage
# turns into the served folder with web/index.html, the page's loader and
# the assets in packs (web/asset-packs.json) that the page streams. The
# assets are the host build's, as the browser wants them
# (scripts/web/prepare-assets): no clip (the page streams its WebM), the
# pictures as WebP, the fonts cut to the characters used.
set(VELKODA_WEB_ASSETS ${CMAKE_BINARY_DIR}/web-assets)
add_custom_command(
    OUTPUT ${VELKODA_WEB_ASSETS}/manifest.txt
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/web/prepare-assets ${VELKODA_HOST_ASSETS} ${VELKODA_WEB_ASSETS}
    DEPENDS ${VELKODA_HOST_ASSETS}/manifest.txt ${PROJECT_SOURCE_DIR}/scripts/web/prepare-assets
    COMMENT "Preparing the assets for the browser"
    VERBATIM)
add_custom_target(velkoda_web_assets ALL DEPENDS ${VELKODA_WEB_ASSETS}/manifest.txt)

# The download is the program: it is built for size (-Oz, the web preset),
# but for the modules that work every frame: the physics, the engine's frame
# loop and the renderer.
foreach(per_frame velkoda_physics velkoda_engine velkoda_device)
    target_compile_options(${per_frame} PRIVATE -O2)
endforeach()

add_executable(velkoda WebApp.cpp WebProbe.cpp)
target_include_directories(velkoda PRIVATE ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(velkoda PRIVATE
    velkoda::scenes velkoda::engine velkoda::common velkoda::table velkoda::device velkoda::video
    velkoda_online_game velkoda_net velkoda_warnings)
target_link_options(velkoda PRIVATE
    -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=67108864
    # The page's loader writes the streamed packs' files into /assets.
    -sFORCE_FILESYSTEM=1
    "-sEXPORTED_FUNCTIONS=_main,_velkoda_probe,_velkoda_storage_ready,_velkoda_net_page_away"
    "-sEXPORTED_RUNTIME_METHODS=UTF8ToString,FS")
