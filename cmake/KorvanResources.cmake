# Assembles the resource tree in the build folder and compiles it with rcc.
#
#   <build>/resources/Fonts         the OpenSans family from fonts-open-sans
#   <build>/resources/Images        drawn by tools/imagegen
#   <build>/resources/Html          license.html
#   <build>/resources/Translations  qtbase_cs.qm from qttranslations5-l10n
#   <build>/resources/PublicDocs    committed PDFs and PDFs made from content/docs
#   <build>/resources/PrivateDocs   the same for the private documents
#
# Each folder is registered under the prefix the program uses, for example
# ":/Images/Images/dot_red.png" or ":/fonts/Fonts/OpenSans-Bold.ttf".

set(KORVAN_RES_DIR ${CMAKE_BINARY_DIR}/resources)
set(_staged "")

# Fonts.
set(KORVAN_FONT_DIR /usr/share/fonts/truetype/open-sans CACHE PATH "Folder holding the OpenSans TrueType files")
set(KORVAN_FONTS Bold BoldItalic ExtraBold ExtraBoldItalic Italic Light LightItalic Regular Semibold SemiboldItalic)
foreach(_f IN LISTS KORVAN_FONTS)
    set(_src ${KORVAN_FONT_DIR}/OpenSans-${_f}.ttf)
    if(NOT EXISTS ${_src})
        message(FATAL_ERROR "Missing font ${_src}: install the package fonts-open-sans")
    endif()
    set(_dst ${KORVAN_RES_DIR}/Fonts/OpenSans-${_f}.ttf)
    add_custom_command(OUTPUT ${_dst} COMMAND ${CMAKE_COMMAND} -E copy ${_src} ${_dst} DEPENDS ${_src} VERBATIM)
    list(APPEND _staged ${_dst})
endforeach()

# Toolkit translation.
get_target_property(_qmake Qt5::qmake IMPORTED_LOCATION)
execute_process(COMMAND ${_qmake} -query QT_INSTALL_TRANSLATIONS OUTPUT_VARIABLE _qt_tr_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
find_file(KORVAN_QTBASE_CS qtbase_cs.qm PATHS ${_qt_tr_dir} /usr/share/qt5/translations NO_DEFAULT_PATH)
if(NOT KORVAN_QTBASE_CS)
    message(FATAL_ERROR "qtbase_cs.qm not found: install the package qttranslations5-l10n")
endif()
set(_dst ${KORVAN_RES_DIR}/Translations/qtbase_cs.qm)
add_custom_command(OUTPUT ${_dst} COMMAND ${CMAKE_COMMAND} -E copy ${KORVAN_QTBASE_CS} ${_dst}
    DEPENDS ${KORVAN_QTBASE_CS} VERBATIM)
list(APPEND _staged ${_dst})

# Images, drawn by the generator.
set(KORVAN_IMAGES
    btn_trash.png circle_big_blue_inone.png circle_big_green_inone.png circle_big_purple_inone.png
    circle_big_red_inone.png circle_big_yellow_inone.png dot_blue.png dot_green.png dot_red.png
    dot_yellow.png icn_info.png icn_pause.png icn_play.png icn_prot.png icn_rec.png icn_stop.png
    icn_triangle.png icn_triangle_disabled.png icn_triangle_pressed.png icon_app.ico logo_eu.png
    logo_ombril.png logo_spu.png logo_spu_navbar.png pdf.png pdfg.png quest_green.png quest_purple.png
    quest_purple_menu.png quest_yellow.png sound_green.png sound_purple.png sound_yellow.png)
set(_images "")
foreach(_i IN LISTS KORVAN_IMAGES)
    list(APPEND _images ${KORVAN_RES_DIR}/Images/${_i})
endforeach()
add_custom_command(OUTPUT ${_images}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:imagegen> ${KORVAN_RES_DIR}/Images
    DEPENDS imagegen VERBATIM
    COMMENT "Drawing the program's images")
list(APPEND _staged ${_images})

# Licence text.
set(_dst ${KORVAN_RES_DIR}/Html/license.html)
add_custom_command(OUTPUT ${_dst}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/resources/Html/license.html ${_dst}
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/Html/license.html VERBATIM)
list(APPEND _staged ${_dst})

# Documents: committed PDFs of resources/<folder> plus the PDFs made from
# content/docs/<folder> (KORVAN_GENERATED_DOCS, filled by content/).
foreach(_folder PublicDocs PrivateDocs)
    file(GLOB _pdfs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/${_folder}/*.pdf)
    foreach(_src IN LISTS _pdfs)
        get_filename_component(_name ${_src} NAME)
        set(_dst ${KORVAN_RES_DIR}/${_folder}/${_name})
        add_custom_command(OUTPUT ${_dst} COMMAND ${CMAKE_COMMAND} -E copy ${_src} ${_dst} DEPENDS ${_src} VERBATIM)
        list(APPEND _staged ${_dst})
    endforeach()
endforeach()
list(APPEND _staged ${KORVAN_GENERATED_DOCS})

# Two resource collections: the public documents apart from everything else,
# because the manuals show screenshots of the program, which a build-time
# tool linked with the rest of the resources takes.
function(korvan_write_qrc _file _folders)
    set(_qrc "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n")
    foreach(_pair IN LISTS _folders)
        string(REPLACE ":" ";" _pair "${_pair}")
        list(GET _pair 0 _folder)
        list(GET _pair 1 _prefix)
        string(APPEND _qrc "  <qresource prefix=\"${_prefix}\">\n")
        foreach(_f IN LISTS ARGN)
            file(RELATIVE_PATH _rel ${KORVAN_RES_DIR} ${_f})
            if(_rel MATCHES "^${_folder}/")
                string(REPLACE "&" "&amp;" _rel "${_rel}")
                string(APPEND _qrc "    <file>${_rel}</file>\n")
            endif()
        endforeach()
        string(APPEND _qrc "  </qresource>\n")
    endforeach()
    string(APPEND _qrc "</RCC>\n")
    file(CONFIGURE OUTPUT ${_file} CONTENT "${_qrc}")
endfunction()

set(_public_docs "")
set(_base "")
foreach(_file IN LISTS _staged)
    if(_file MATCHES "/PublicDocs/")
        list(APPEND _public_docs ${_file})
    else()
        list(APPEND _base ${_file})
    endif()
endforeach()
korvan_write_qrc(${KORVAN_RES_DIR}/korvan.qrc
    "Fonts:/fonts;Images:/Images;Html:/html;Translations:/Translations;PrivateDocs:/PrivateDocs" ${_base})
korvan_write_qrc(${KORVAN_RES_DIR}/korvan_docs.qrc "PublicDocs:/PublicDocs" ${_public_docs})

get_target_property(_rcc Qt5::rcc IMPORTED_LOCATION)
foreach(_name korvan korvan_docs)
    set(_qrc_cpp ${CMAKE_BINARY_DIR}/generated/qrc_${_name}.cpp)
    if(_name STREQUAL "korvan")
        set(_inputs ${_base})
        set(_target korvan_resources)
    else()
        set(_inputs ${_public_docs})
        set(_target korvan_docs_resources)
    endif()
    add_custom_command(OUTPUT ${_qrc_cpp}
        COMMAND ${_rcc} --name ${_name} --output ${_qrc_cpp} ${KORVAN_RES_DIR}/${_name}.qrc
        DEPENDS ${_inputs} ${KORVAN_RES_DIR}/${_name}.qrc
        WORKING_DIRECTORY ${KORVAN_RES_DIR} VERBATIM
        COMMENT "Compiling the resources ${_name}.qrc")
    add_library(${_target} OBJECT ${_qrc_cpp})
    target_link_libraries(${_target} PRIVATE Qt5::Core)
endforeach()
