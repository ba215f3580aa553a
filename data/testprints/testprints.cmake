# The test-print jobs and page pictures that data/testprints/ makes at build
# time, for the programs that embed them: their ids, where they land, and the
# target that makes them (qz_testprints).
set(QZ_TESTPRINT_IDS 167 168 169 170 171 172 175 176 179 180 181 515 516 520 521 522 523)
set(QZ_TESTPRINT_PICTURE_IDS 182 183 184 185 186 187 188 189 194 202 203 190 191 192 195 196 197 198 199 200 201
  205 206 207 208 209 210 211 212)
set(QZ_TESTPRINT_DIR ${CMAKE_BINARY_DIR}/testprints)
set(QZ_TESTPRINT_YMP_FILES)
foreach(id IN LISTS QZ_TESTPRINT_IDS)
  list(APPEND QZ_TESTPRINT_YMP_FILES ${QZ_TESTPRINT_DIR}/${id}.ymp)
endforeach()
set(QZ_TESTPRINT_BITMAP_FILES)
foreach(id IN LISTS QZ_TESTPRINT_PICTURE_IDS)
  list(APPEND QZ_TESTPRINT_BITMAP_FILES ${QZ_TESTPRINT_DIR}/bitmaps/${id}.png)
endforeach()
