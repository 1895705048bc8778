# Bakes into a fresh folder twice (a/ and b/), for the bake tests to inspect
# and to compare, and the recorded throws twice beside them
# (recordings-a.bin, recordings-b.bin): cmake -DBAKE=<velkoda-bake> -DOUT=<dir> -P BakeFresh.cmake
file(REMOVE_RECURSE ${OUT})
foreach(run a b)
    execute_process(COMMAND ${BAKE} assets --out ${OUT}/${run} RESULT_VARIABLE rc OUTPUT_QUIET)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "velkoda-bake assets failed (${rc})")
    endif()
    execute_process(COMMAND ${BAKE} recordings --out ${OUT}/recordings-${run}.bin RESULT_VARIABLE rc OUTPUT_QUIET)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "velkoda-bake recordings failed (${rc})")
    endif()
endforeach()
