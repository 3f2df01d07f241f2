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

# The resource collection file, written from the staged list.
set(_qrc "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n")
foreach(_pair "Fonts:/fonts" "Images:/Images" "Html:/html" "Translations:/Translations"
              "PublicDocs:/PublicDocs" "PrivateDocs:/PrivateDocs")
    string(REPLACE ":" ";" _pair "${_pair}")
    list(GET _pair 0 _folder)
    list(GET _pair 1 _prefix)
    string(APPEND _qrc "  <qresource prefix=\"${_prefix}\">\n")
    foreach(_file IN LISTS _staged)
        file(RELATIVE_PATH _rel ${KORVAN_RES_DIR} ${_file})
        if(_rel MATCHES "^${_folder}/")
            string(REPLACE "&" "&amp;" _rel "${_rel}")
            string(APPEND _qrc "    <file>${_rel}</file>\n")
        endif()
    endforeach()
    string(APPEND _qrc "  </qresource>\n")
endforeach()
string(APPEND _qrc "</RCC>\n")
file(CONFIGURE OUTPUT ${KORVAN_RES_DIR}/korvan.qrc CONTENT "${_qrc}")

get_target_property(_rcc Qt5::rcc IMPORTED_LOCATION)
set(_qrc_cpp ${CMAKE_BINARY_DIR}/generated/qrc_korvan.cpp)
add_custom_command(OUTPUT ${_qrc_cpp}
    COMMAND ${_rcc} --name korvan --output ${_qrc_cpp} ${KORVAN_RES_DIR}/korvan.qrc
    DEPENDS ${_staged} ${KORVAN_RES_DIR}/korvan.qrc
    WORKING_DIRECTORY ${KORVAN_RES_DIR} VERBATIM
    COMMENT "Compiling the resources")
add_library(korvan_resources OBJECT ${_qrc_cpp})
target_link_libraries(korvan_resources PRIVATE Qt5::Core)
