# Run by `cmake --install` (and CPack) for the Windows folder: copies every DLL that the files in
# KESTRUNE_DLL_USERS need, directly or through each other, from the folders KESTRUNE_DLL_FOLDERS into
# the install folder; a DLL none of them holds is Windows' own. file(GET_RUNTIME_DEPENDENCIES) folds
# Windows names to lower case and so finds no Qt6Core.dll on a case-sensitive disk: names are matched
# here without regard to case.
cmake_minimum_required(VERSION 3.25) # install scripts run without the project's policies
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${KESTRUNE_OBJDUMP})

set(ours)
foreach(folder IN LISTS KESTRUNE_DLL_FOLDERS)
    file(GLOB dlls ${folder}/*.dll)
    foreach(dll IN LISTS dlls)
        get_filename_component(name ${dll} NAME)
        string(TOLOWER ${name} name)
        if(NOT DEFINED ours_${name})
            set(ours_${name} ${dll})
        endif()
    endforeach()
endforeach()

set(pending ${KESTRUNE_DLL_USERS})
set(needed)
while(pending)
    file(GET_RUNTIME_DEPENDENCIES LIBRARIES ${pending} DIRECTORIES ${KESTRUNE_DLL_FOLDERS}
         RESOLVED_DEPENDENCIES_VAR resolved UNRESOLVED_DEPENDENCIES_VAR unresolved)
    set(pending)
    foreach(dll IN LISTS resolved unresolved)
        get_filename_component(name ${dll} NAME)
        string(TOLOWER ${name} name)
        if(DEFINED ours_${name} AND NOT ours_${name} IN_LIST needed)
            list(APPEND needed ${ours_${name}})
            list(APPEND pending ${ours_${name}})
        endif()
    endforeach()
endwhile()

foreach(dll IN LISTS needed)
    file(INSTALL ${dll} DESTINATION ${CMAKE_INSTALL_PREFIX})
    if(CMAKE_INSTALL_DO_STRIP)
        get_filename_component(name ${dll} NAME)
        execute_process(COMMAND ${KESTRUNE_STRIP} --strip-unneeded ${CMAKE_INSTALL_PREFIX}/${name})
    endif()
endforeach()
