# The music library's sources: the one list that this folder's library and
# the music fuzzer (fuzz/CMakeLists.txt) both build from. The loading path, a
# track's checks and what SDL_mixer reads of it, stands apart, since the
# fuzzer runs it alone, without the player and its thread.
set(PEXARO_MUSIC_LOADING_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MidiLength.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrackCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrackStream.cpp
)
set(PEXARO_MUSIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BackgroundMusic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MixerThread.cpp
  ${PEXARO_MUSIC_LOADING_SOURCES}
)
