#pragma once
#include <cstdint>

namespace reelwick {

class Reelwick;

// Reads one user-data item of the object's open movie into the host's
// buffer (param2, a host::UserDataRecord; param1 is not read). Items the
// host reads as numbers ('Fiel', 'ALFA', 'FIEL') are turned from the file's
// big-endian order into the host's. Answers 0, 4 (no memory), 5 (the buffer
// is smaller than the item; nothing is copied and the size is left alone)
// or 16 (no movie, no user data or no such item). Types the user-data list
// does not hold reach the movie's keyed metadata: a type whose top byte is
// zero is a key's number in 'keys', and the classic type of a well-known
// key ('©mak', '©mod', '©day', '©xyz', ...) is that key, so a host reads
// what a phone wrote without new records. The plug-in's own reads
// ('FIEL', '@VLT', 'vd42') go through here too, with a record of their own.
std::int32_t SelGetUserData(Reelwick* object, void* param1, void* param2);

// The byte-order fix-up of an item of `type` in place. Items shorter than
// their fix-up needs are left as they are.
void FixUserDataByteOrder(std::uint32_t type, std::uint8_t* bytes, std::int32_t size);

}  // namespace reelwick
