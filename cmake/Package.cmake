# `make package`: Debian packages of the install tree (cmake/Install.cmake), one per component:
# soulblast (the game) and, when it is built, soulblast-server. The shared libraries they need
# become their Depends through dpkg-shlibdeps; the game also needs a CJK font at run time.
# The fields every package shares are in cmake/Debian.cmake (included by cmake/Install.cmake).

set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL game)
if(TARGET soulblast-server)
  list(APPEND CPACK_COMPONENTS_ALL server)
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME soulblast)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-wqy-microhei")
set(CPACK_DEBIAN_GAME_DESCRIPTION
    "portrait casual shooter (灵魂爆破)
Your piece at the bottom of the field fires volleys of robots at rows of
minions whose durability grows without bound, and every point of damage pays
score. Spend your souls on talents, unlock robots and characters and climb the
daily leaderboard. The game's texts are in Simplified Chinese.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME soulblast-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_DESCRIPTION
    "cloud server of the soulblast game
Stores the players' objects and accounts and keeps the daily leaderboard, in
SQLite on one machine or in PostgreSQL and Redis for a cluster. The load tool
soulblast-load measures a running server (or balancer) with simulated players.")
# The load tool's comparison with redis-benchmark (--redis-benchmark).
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "redis-tools")

include(CPack)
