# Shared settings of every target that is our own code.

set(QOVRA_PCH_HEADERS
    <QtCore/QByteArray>
    <QtCore/QString>
    <QtCore/QStringList>
    <QtCore/QList>
    <QtCore/QHash>
    <QtCore/QDir>
    <QtCore/QFile>
    <QtCore/QFileInfo>
    <QtCore/QObject>
    <QtCore/QDateTime>
    <QtGui/QImage>
    <QtGui/QPainter>
    <QtWidgets/QWidget>
    <QtWidgets/QDialog>
    <QtWidgets/QApplication>
    <cstdint>
    <memory>
    <string>
    <vector>
    <functional>)

# Strict warnings for our own sources; outside headers come in as system headers.
function(qovra_strict target)
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "INTERFACE_LIBRARY")
        return()
    endif()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers)
    target_precompile_headers(${target} PRIVATE ${QOVRA_PCH_HEADERS})
    # Lets ccache cache sources compiled with the precompiled header.
    target_compile_options(${target} PRIVATE -fpch-preprocess)
endfunction()

# One static library per subsystem folder. Sources are the folder's .cpp files, except the
# program entry files named in EXCLUDE. A folder with no sources yet is an interface library.
function(qovra_subsystem name)
    cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE;LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(ex ${ARG_EXCLUDE})
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
    endforeach()
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_LIBS})
        qovra_strict(${name})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    endif()
endfunction()
