# frt_layer(NAME FOLDERS folder... SOURCES file... LINKS target...)
#
# One layer of the forms run time: a static library made of the named folders
# of src/frt. Its users see `frt/<folder>/...` for these folders and for the
# layers it links, and nothing else, so an include of a higher layer fails to
# build. Every header of the layer is compiled once inside the layer, which
# catches a header that reaches upwards even when no source file includes it.
function(frt_layer name)
    cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "FOLDERS;SOURCES;LINKS")
    set(root ${PROJECT_BINARY_DIR}/layers/${name})
    file(MAKE_DIRECTORY ${root}/frt)

    set(header_check "")
    foreach(folder IN LISTS layer_FOLDERS)
        set(source_folder ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
        if(NOT EXISTS ${root}/frt/${folder})
            file(CREATE_LINK ${source_folder} ${root}/frt/${folder} SYMBOLIC)
        endif()
        file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${source_folder} ${source_folder}/*.h)
        list(SORT headers)
        foreach(header IN LISTS headers)
            string(APPEND header_check "#include \"frt/${folder}/${header}\"\n")
        endforeach()
    endforeach()
    file(CONFIGURE OUTPUT ${root}/HeaderCheck.cpp CONTENT "${header_check}")

    list(TRANSFORM layer_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    add_library(${name} STATIC ${layer_SOURCES} ${root}/HeaderCheck.cpp)
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${layer_LINKS} PRIVATE zudezuz_warnings)
endfunction()
