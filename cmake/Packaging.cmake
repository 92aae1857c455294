# The Debian package: `cpack -G DEB` in the build folder packs what
# `cmake --install` puts under /usr.
set(PONZO_PACKAGE_MAINTAINER "ponzo project <ponzo@example.org>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ponzo)
set(CPACK_PACKAGE_VENDOR "ponzo project")
set(CPACK_PACKAGE_CONTACT "${PONZO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "visual-illusion experiment (Ponzo type) by the method of adjustment")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debian ships binaries without debug information.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PONZO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ponzo opens a window for a visual-illusion experiment by the method of
adjustment. The test stimulus shows an illusory-contour triangle formed by
three notched discs, or the drawn outline of the same triangle, with two
horizontal bars of the same length across it; the comparison stimulus shows
the two bars alone. The observer adjusts the comparison bars with two spinners
whose numbers are hidden; the experimenter reveals and notes them.

Both stimuli are 400 x 400 pixel images shown 1:1 in physical screen pixels.
The package also has ponzo-render, which paints the same stimuli into BMP
files from the command line, and ponzo-report, which summarises the sessions'
data files per condition as tables and plots, in pixels, millimetres and
degrees of visual angle.")
# Library dependencies come from dpkg-shlibdeps. The window needs the font it is
# laid out for and Qt's platform plugins, which libqt6gui6 only recommends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-qpa-plugins")

include(CPack)
