/*
 * Turns a movie held in memory into the bytes of one 'moov' box. BuildMovieBox runs a
 * MovieBoxBuilder, whose methods append to one shared BoxBuilder in file order: movie header,
 * boxes kept from the source, tracks, then user data. For each track, FactsOf first settles which
 * tables, references, descriptions and edits apply, the layout's or the track's own, and the
 * methods that write the track work from that answer. Whether the file is MPEG-4 or QuickTime is
 * decided once, in the constructor, and picks the form of handlers and media headers. Movie,
 * layout and source are held by reference or pointer, so they must outlive the build.
 */
#include "media/write/MovieBoxWriter.h"

#include <algorithm>
#include <deque>
#include <limits>

#include "media/movie/ByteReader.h"
#include "media/movie/DataReferenceBoxes.h"
#include "media/movie/EditListBox.h"
#include "media/movie/HandlerBox.h"
#include "media/movie/HeaderBoxes.h"
#include "media/movie/SampleTableBoxes.h"
#include "media/movie/UserDataBoxes.h"
#include "media/write/BoxBuilder.h"
#include "media/write/TableExtraction.h"

namespace media {

namespace {


// Media time of the whole media in its own scale, from the tables written.
std::int64_t TablesDuration(const SampleTable::Tables& tables) {
  // The count is widened to 64 bits before the multiplication, so a long run cannot wrap: 100000
  // samples of 60000 units give 6000000000.
  std::int64_t total = 0;
  for (const auto& run : tables.times) total += static_cast<std::int64_t>(run.count) * run.duration;
  return total;
}

// The sum is in the movie's time scale. Empty edits count too, since they take up track time
// without playing media. An empty list gives 0, so a track with an empty edit list has no length
// in the movie, whatever media it holds.
std::int64_t EditsDuration(const std::vector<Edit>& edits) {
  std::int64_t total = 0;
  for (const auto& edit : edits) total += edit.trackDuration;
  return total;
}

// Good for one Build, as the result is moved out of b_. Each Open needs its Close right after the
// last child is written: Close takes the size from the current end of the bytes, so inner boxes
// are closed before outer ones.
class MovieBoxBuilder {
 public:
  MovieBoxBuilder(const Movie& movie, const MovieLayout& layout, bool wideOffsets, const SourceBoxes* source)
      : movie_(movie), layout_(layout), wide_(wideOffsets), mp4_(IsMpeg4Family(movie)), source_(source) {}

  std::vector<std::uint8_t> Build() {
    // Worked out before any box is written, because PutMovieChild can already meet a 'meta' box
    // whose values have to change.
    listChanges_ = ItemListChangesOf(movie_.userData, movie_.metadata, mp4_);
    std::size_t moov = b_.Open(FourCC("moov"));
    WriteMovieHeader();
    if (source_) {
      for (const auto& box : source_->moov) PutMovieChild(box);
    }
    for (const auto& track : movie_.tracks) WriteTrack(*track);
    WriteMovieUserData();
    b_.Close(moov);
    return std::move(b_.Data());
  }

 private:
  // What one track is written from. The pointers lead into the layout, the track or owned_, so the
  // facts must not be used after WriteTrack clears owned_.
  struct TrackFacts {
    const SampleTable::Tables* tables = nullptr;
    const std::vector<DataReference>* references = nullptr;
    const std::vector<std::vector<std::uint8_t>>* descriptions = nullptr;
    // Set when the layout brought its own sample tables; WriteMedia then leaves out the source's
    // extra 'stbl' boxes.
    bool replacedTables = false;
    std::vector<Edit> edits;
    bool hasEdits = false;
    // In the media's time scale, while trackDuration below is in the movie's.
    std::int64_t mediaDuration = 0;
    std::int64_t trackDuration = 0;
  };

  void Put(const std::vector<SourceBoxes::Raw>& boxes) {
    for (const auto& box : boxes) b_.Bytes(box);
  }

  // A 'meta' box goes back as it was, but for the item-list values the
  // host changed (RewriteMetaBox).
  void PutMeta(std::span<const std::uint8_t> box, MetadataPlace place) {
    std::vector<std::uint8_t> rewritten;
    if (RewriteMetaBox(box, place, listChanges_, rewritten)) {
      b_.Bytes(rewritten);
    } else {
      b_.Bytes(box);
    }
  }

  // The type is read from bytes 4 to 7, hence the size check first; a shorter piece is copied as
  // it is.
  void PutMovieChild(const SourceBoxes::Raw& box) {
    if (box.size() >= 8 && GetU32(box.data() + 4) == FourCC("meta")) {
      PutMeta(box, MetadataPlace::kMovieItemList);
    } else {
      b_.Bytes(box);
    }
  }

  // The movie's 'udta': its own items in order, without the values merged
  // in from item lists (the lists keep them), its 'meta' as it was but for
  // the changed values. Nothing at all when no item is left to write.
  void WriteMovieUserData() {
    std::vector<const UserData::Item*> written;
    for (const auto& item : movie_.userData.Items()) {
      if (WrittenIntoUserDataBox(item, listChanges_, movie_.metadata)) written.push_back(&item);
    }
    // A list to be created needs a 'udta' to live in, even when no existing item is written.
    const bool newList = std::any_of(listChanges_.begin(), listChanges_.end(),
                                     [](const ItemListChange& change) { return change.create; });
    if (written.empty() && !newList) return;
    const std::size_t udta = b_.Open(FourCC("udta"));
    if (newList) WriteNewItemList(b_, listChanges_);
    for (const UserData::Item* item : written) {
      // PutMeta expects a complete box, while an item holds just its payload, so the 8-byte header
      // is rebuilt here: 12 bytes of data become a box of 20.
      BoxBuilder whole;
      whole.U32(static_cast<std::uint32_t>(item->data.size() + 8));
      whole.U32(item->type);
      whole.Bytes(item->data);
      if (item->type == FourCC("meta")) {
        PutMeta(whole.Data(), MetadataPlace::kUserDataItemList);
      } else {
        b_.Bytes(whole.Data());
      }
    }
    b_.Close(udta);
  }

  // Null means the track is written as a new one: no kept times, no extra boxes, and a media
  // header made from its handler type. That is the answer without a source, for an ID the source
  // does not have, and for a handler type that differs.
  const SourceBoxes::TrackBoxes* SourceOf(const Track& track) const {
    if (!source_) return nullptr;
    auto found = source_->tracks.find(track.id);
    // A track made since may have the ID of one removed; its boxes are not
    // the new track's.
    if (found == source_->tracks.end() || found->second.handlerType != track.media.handlerType) return nullptr;
    return &found->second;
  }

  // The opening of a header box: the times the source kept (none for a
  // new movie), and version 1 when they or the duration pass 32 bits.
  static HeaderOpening OpeningFor(const SourceBoxes::Times* times, std::int64_t duration, std::uint32_t flags) {
    HeaderOpening opening;
    opening.flags = flags;
    if (times && times->known) {
      opening.creation = times->creation;
      opening.modification = times->modification;
    }
    // Chosen last, since the version depends on the duration and on both times filled in above.
    opening.version = HeaderVersionFor(duration, opening.creation, opening.modification);
    return opening;
  }

  // `withTables`: the sample tables are wanted too (durations alone need
  // no walk over the samples).
  TrackFacts FactsOf(const Track& track, bool withTables) {
    TrackFacts facts;
    auto found = layout_.find(&track);
    const TrackLayout* layout = found == layout_.end() ? nullptr : &found->second;
    // Replaced tables decide the duration themselves, so a cut track gets its new length. Tables
    // without samples have nothing to add up, and the declared duration stands in.
    if (layout && layout->tables) {
      facts.tables = layout->tables;
      facts.replacedTables = true;
      facts.mediaDuration =
          facts.tables->sampleCount > 0 ? TablesDuration(*facts.tables) : track.media.declaredDuration;
    } else {
      if (withTables) {
        // Kept in owned_ because facts.tables is a bare pointer. Without `withTables` it stays
        // null on this path, and such facts may be used for durations alone.
        owned_.push_back(ExtractTables(track.media.samples));
        facts.tables = &owned_.back();
      }
      facts.mediaDuration = track.media.Duration();
    }
    // Each part falls back on its own: a layout may replace the references and still leave the
    // descriptions to the track.
    facts.references = layout && layout->references ? layout->references : &track.media.dataReferences;
    facts.descriptions = layout && layout->descriptions ? layout->descriptions : &track.media.descriptions;
    if (layout && layout->edits) {
      facts.edits = *layout->edits;
      facts.hasEdits = true;
    } else if (track.hasEditList) {
      facts.edits = track.edits;
      facts.hasEdits = true;
    }
    // Edits are already in movie time and are just added up. Without an edit list the whole media
    // plays once: 90000 units at scale 30000 become 1800 at a movie scale of 600.
    facts.trackDuration = facts.hasEdits
                              ? EditsDuration(facts.edits)
                              : Movie::ConvertTime(facts.mediaDuration, track.media.timeScale, movie_.TimeScale());
    return facts;
  }

  // The movie lasts as long as its longest track. This runs before any track is written, as the
  // movie header comes first, so each track's facts are worked out twice, the first time without
  // tables.
  std::int64_t MovieDuration() {
    std::int64_t longest = 0;
    for (const auto& track : movie_.tracks) longest = std::max(longest, FactsOf(*track, false).trackDuration);
    // With no track to measure, the declared duration is used, converted from the file's scale to
    // the current one.
    if (movie_.tracks.empty()) return Movie::ConvertTime(movie_.declaredDuration, movie_.fileTimeScale, movie_.TimeScale());
    return longest;
  }

  void WriteMovieHeader() {
    MovieHeaderFields header;
    header.duration = MovieDuration();
    header.opening = OpeningFor(source_ ? &source_->movieTimes : nullptr, header.duration, 0);
    header.timeScale = movie_.TimeScale();
    header.preferredRate = movie_.preferredRate;
    header.preferredVolume = movie_.preferredVolume;
    header.matrix = movie_.matrix;
    header.previewTime = static_cast<std::uint32_t>(movie_.previewTime);
    header.previewDuration = static_cast<std::uint32_t>(movie_.previewDuration);
    // A selection is kept as far as the movie still reaches (a shortened
    // copy keeps none past its end).
    if (movie_.selectionTime >= 0 && movie_.selectionTime < header.duration) {
      header.selectionTime = static_cast<std::uint32_t>(movie_.selectionTime);
      // The length is cut at the movie's end: in a movie of 1000, a selection at 800 lasting 500
      // is written as 200.
      header.selectionDuration = static_cast<std::uint32_t>(
          std::clamp<std::int64_t>(movie_.selectionDuration, 0, header.duration - movie_.selectionTime));
    }
    header.posterTime = static_cast<std::uint32_t>(movie_.posterTime);
    header.currentTime = static_cast<std::uint32_t>(movie_.currentTime);
    header.nextTrackId = movie_.nextTrackId;
    // The next ID must lie above every ID in use. A stored value of 3 with tracks 1 and 5 is
    // written as 6; a higher stored value is kept.
    for (const auto& track : movie_.tracks) header.nextTrackId = std::max(header.nextTrackId, track->id + 1);
    WriteMovieHeaderBox(b_, header);
  }

  // Writes one 'trak'. The source's own track boxes go in right after the header, ahead of the
  // edits, references and media made from the model.
  void WriteTrack(const Track& track) {
    TrackFacts facts = FactsOf(track, true);
    const SourceBoxes::TrackBoxes* source = SourceOf(track);
    std::size_t trak = b_.Open(FourCC("trak"));
    TrackHeaderFields header;
    header.duration = facts.trackDuration;
    header.opening = OpeningFor(source ? &source->trackTimes : nullptr, header.duration,
                                (track.enabled ? kTrackEnabled : 0) | kTrackInMovie | kTrackInPreview);
    header.id = track.id;
    header.layer = track.layer;
    header.alternateGroup = track.alternateGroup;
    header.volume = track.volume;
    header.matrix = track.matrix;
    header.width = track.width;
    header.height = track.height;
    WriteTrackHeaderBox(b_, header);
    if (source) Put(source->trak);
    // Tested on hasEdits, not on the list being filled: an empty edit list means the track shows
    // nothing, whereas no list at all means the whole media plays.
    if (facts.hasEdits) WriteEdits(facts.edits);
    WriteReferences(track);
    WriteMedia(track, facts, source);
    if (!track.userData.Empty()) {
      WriteUserDataBox(b_, track.userData);
    }
    b_.Close(trak);
    owned_.clear();  // one track's tables at a time
  }

  void WriteEdits(const std::vector<Edit>& edits) {
    std::size_t edts = b_.Open(FourCC("edts"));
    WriteEditListBox(b_, edits);
    b_.Close(edts);
  }

  void WriteReferences(const Track& track) { WriteTrackReferenceBox(b_, track.references); }

  void WriteHandler(std::uint32_t componentType, std::uint32_t subtype, std::uint32_t manufacturer,
                    const std::string& name) {
    WriteHandlerBox(b_, HandlerFields{componentType, subtype, manufacturer, name}, mp4_);
  }

  // The duration here is the media's, in media.timeScale, not the track's. The source's 'mdia'
  // boxes go between the handler and 'minf', and its 'minf' boxes between the data handler and the
  // data references.
  void WriteMedia(const Track& track, const TrackFacts& facts, const SourceBoxes::TrackBoxes* source) {
    const Media& media = track.media;
    std::size_t mdia = b_.Open(FourCC("mdia"));
    MediaHeaderFields header;
    header.duration = facts.mediaDuration;
    header.opening = OpeningFor(source ? &source->mediaTimes : nullptr, header.duration, 0);
    header.timeScale = media.timeScale;
    header.language = media.language;
    header.quality = media.quality;
    WriteMediaHeaderBox(b_, header);
    WriteHandler(kMediaHandlerComponent, media.handlerType, media.handlerManufacturer, media.handlerName);
    if (source) Put(source->mdia);
    std::size_t minf = b_.Open(FourCC("minf"));
    // The source's media header is preferred, because one made from the handler type holds fixed
    // values and would lose what the file had.
    if (source && !source->mediaHeader.empty()) {
      b_.Bytes(source->mediaHeader);
    } else {
      WriteMediaHeader(media);
    }
    // A kept data handler is written for either family; without one, a handler is made for
    // QuickTime files and left out for MPEG-4.
    if (source && !source->dataHandler.empty()) {
      b_.Bytes(source->dataHandler);
    } else if (!mp4_) {
      WriteHandler(kDataHandlerComponent, FourCC("alis"), media.handlerManufacturer, "");
    }
    if (source) Put(source->minf);
    WriteDataReferences(*facts.references);
    // Boxes that describe the samples one by one (dependencies, groups)
    // stay only while the samples do.
    WriteSampleTable(*facts.descriptions, *facts.tables, source && !facts.replacedTables ? &source->stbl : nullptr);
    b_.Close(minf);
    b_.Close(mdia);
  }

  // The default media header for a handler type, used when the source has none to give back.
  // Exactly one header is written, so the special cases return early.
  void WriteMediaHeader(const Media& media) {
    if (media.handlerType == FourCC("vide")) {
      std::size_t vmhd = b_.OpenFull(FourCC("vmhd"), 0, 1);
      b_.U16(mp4_ ? 0 : 0x40);  // graphics mode: copy (QuickTime names it dither copy)
      b_.U16(mp4_ ? 0 : 0x8000);
      b_.U16(mp4_ ? 0 : 0x8000);
      b_.U16(mp4_ ? 0 : 0x8000);
      b_.Close(vmhd);
      return;
    }
    if (media.handlerType == FourCC("soun")) {
      std::size_t smhd = b_.OpenFull(FourCC("smhd"), 0, 0);
      b_.U16(0);
      b_.U16(0);
      b_.Close(smhd);
      return;
    }
    // Timecode and text media pass this by and get the 'gmhd' below even in an MPEG-4 file. The
    // 'nmhd' of the others is a bare full box of 12 bytes.
    if (mp4_ && media.handlerType != FourCC("tmcd") && media.handlerType != FourCC("text")) {
      std::size_t nmhd = b_.OpenFull(FourCC("nmhd"), 0, 0);
      b_.Close(nmhd);
      return;
    }
    // The base media header the toolbox gives every other handler, with the
    // timecode handler's own information for timecode media.
    std::size_t gmhd = b_.Open(FourCC("gmhd"));
    std::size_t gmin = b_.OpenFull(FourCC("gmin"), 0, 0);
    b_.U16(0x40);
    b_.U16(0x8000);
    b_.U16(0x8000);
    b_.U16(0x8000);
    b_.U16(0);  // balance
    b_.U16(0);
    b_.Close(gmin);
    // The information box comes to 33 bytes: 12 of header, ten 16-bit fields and one byte for the
    // empty name. Its 'tmcd' parent is then 41.
    if (media.handlerType == FourCC("tmcd")) {
      std::size_t tmcd = b_.Open(FourCC("tmcd"));
      std::size_t tcmi = b_.OpenFull(FourCC("tcmi"), 0, 0);
      b_.U16(0);       // text font
      b_.U16(0);       // text face
      b_.U16(12);      // text size
      b_.U16(0);
      b_.U16(0xFFFF);  // text colour: white
      b_.U16(0xFFFF);
      b_.U16(0xFFFF);
      b_.U16(0);       // background: black
      b_.U16(0);
      b_.U16(0);
      b_.U8(0);        // font name: none
      b_.Close(tcmi);
      b_.Close(tmcd);
    }
    b_.Close(gmhd);
  }

  void WriteDataReferences(const std::vector<DataReference>& references) {
    std::size_t dinf = b_.Open(FourCC("dinf"));
    // A media without references reads from the movie's own file; say so.
    if (references.empty()) {
      WriteDataReferenceBox(b_, {SelfDataReference(mp4_ ? FourCC("url ") : FourCC("alis"))});
    } else {
      WriteDataReferenceBox(b_, references);
    }
    b_.Close(dinf);
  }

  // Writes the tables as they stand, without checking them against each other. `extras` is null
  // when the source's per-sample boxes no longer fit the samples.
  void WriteSampleTable(const std::vector<std::vector<std::uint8_t>>& descriptions, const SampleTable::Tables& t,
                        const std::vector<SourceBoxes::Raw>* extras) {
    std::size_t stbl = b_.Open(FourCC("stbl"));
    WriteSampleDescriptionBox(b_, descriptions);
    WriteTimeToSampleBox(b_, t.times);
    // Left out when empty, which means that samples are shown at their decode times.
    if (!t.displayOffsets.empty()) WriteDisplayOffsetBox(b_, t.displayOffsets);
    // Decided by the flag, not by the list: a missing table says that every sample is a sync
    // sample, an empty one that none is.
    if (t.hasSyncTable) WriteSyncSampleBox(b_, t.syncSamples);
    WriteSampleToChunkBox(b_, t.chunks);
    WriteSampleSizeBox(b_, t);
    // Wide offsets take 8 bytes instead of 4, so they make the whole movie box longer: 1000 chunks
    // add 4000 bytes. A caller that places media behind this box has to reckon with that.
    WriteChunkOffsetBox(b_, t.chunkOffsets, wide_);
    if (extras) Put(*extras);
    b_.Close(stbl);
  }

  const Movie& movie_;
  const MovieLayout& layout_;
  bool wide_ = false;
  bool mp4_ = false;
  const SourceBoxes* source_ = nullptr;
  ItemListChanges listChanges_;
  BoxBuilder b_;
  // A deque, so that adding tables does not move those a TrackFacts already points to.
  std::deque<SampleTable::Tables> owned_;
};

}  // namespace

// A major brand of 0 counts as QuickTime, so a movie without a brand gets QuickTime's boxes.
bool IsMpeg4Family(const Movie& movie) {
  return movie.fileInfo.majorBrand != 0 && movie.fileInfo.majorBrand != kQuickTimeBrand;
}

std::vector<std::uint8_t> BuildMovieBox(const Movie& movie, const MovieLayout& layout, bool wideOffsets,
                                        const SourceBoxes* source) {
  return MovieBoxBuilder(movie, layout, wideOffsets, source).Build();
}

}  // namespace media
