# The Debian package: "cpack -G DEB" in the build folder, or scripts/package.
set(CPACK_PACKAGE_NAME vantuo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "assistant for the browser games of 万拓网 accounts")
# The long description; cpack puts the summary above it and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "万拓网助手 keeps a list of 万拓网 site accounts, logs them in over HTTP one
after another and plays the site's browser games for them (parking, friend
trading, house and garden, the bite game, friends) on two repeating cycles.

The package holds the desktop program in the tray (vantuo, Chinese
interface), the headless front end vantuo-cli for servers and scripts, a
systemd user unit that runs both cycles unattended, and a built-in demo
site to watch it work without an account.")
set(CPACK_PACKAGE_CONTACT "vantuo maintainers <vantuo@example.org>" CACHE STRING "The package's Maintainer field")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by Qt at run time, so dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
include(CPack)
