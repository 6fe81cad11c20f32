# Writes <FILE>.sha1 holding the file's SHA-1 in hexadecimal, as Maven repositories do.
file(SHA1 "${FILE}" hash)
file(WRITE "${FILE}.sha1" "${hash}")
