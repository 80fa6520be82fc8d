# Every library's headers are included as "<folder>/header.h", its folder's name first. Each
# library that owns a folder gets an include path of its own in the build tree holding a single
# link, <folder> -> the source folder, and passes it on only to what links it. A file therefore
# sees exactly the headers of the libraries its target links, directly or through others, and an
# include across a layer the build does not link fails to compile.
#
# A folder holding two libraries (a Qt-free half and a Qt half) gives its path to the lower one,
# which the upper one links.
function(quaver_headers target)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(root ${CMAKE_BINARY_DIR}/include/${folder})
    file(MAKE_DIRECTORY ${root})
    file(REMOVE ${root}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${root})
    set_property(TARGET ${target} PROPERTY QUAVER_HEADER_ROOT ${root})
endfunction()
