# Warnings as errors for our own code only; third-party headers come in as system includes.
function(kestrune_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()
