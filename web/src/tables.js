// The rows of the page's tables, taken in a worker from the JSON outline of
// a report (the core's before the hashes, the report module's after).

/** @typedef {import('../core/WebApi').Tables} Tables */

// A disk's file system as its table shows it, field by field as the core's
// JSON gives it.
function fileSystemRows(fs, fileSystemNames) {
  const { type, geometry, cluster_size, clusters, clusters_in_use, clusters_free, listing } = fs;
  return {
    type, name: fileSystemNames[type] ?? type, geometry, cluster_size, clusters, clusters_in_use, clusters_free, listing,
    files: fs.files.map(({ name, extension, output_name, size, length, type: fileType, attributes, read_only, hidden, system,
      load_address, exec_address, date, outcome, reason, bytes_read, first_unread, hashes, clusters }) => ({
      stored: `${name.text}.${extension.text}`,
      output_name,
      size,
      length,
      type: fileType,
      attributes,
      read_only,
      hidden,
      system,
      load_address,
      exec_address,
      date,
      outcome,
      reason,
      bytes_read,
      first_unread: first_unread ?? null,
      hashes,
      clusters,
    })),
  };
}

// The rows of the page's tables, field by field as the core's JSON gives
// them; the tracks' own entries stay here, only their number goes.
// fileSystemNames: the names of the file systems read, by code.
/** @returns {Tables | null} */
export function tables(outline, fileSystemNames) {
  if (!outline) return null;
  const [image] = JSON.parse(outline).images;
  return {
    hashes: image.hashes,
    file_system_names: Object.values(fileSystemNames),
    disks: image.disks.map((disk) => ({
      index: disk.index,
      name: disk.name.text,
      offset: disk.offset,
      size_field: disk.size_field,
      media_type: disk.media_type,
      present_tracks: disk.tracks.filter((track) => track.state === 'present').length,
      media: disk.media,
      file_system: disk.file_system && fileSystemRows(disk.file_system, fileSystemNames),
      hashes: disk.hashes,
      content_sha1: disk.content_sha1,
    })),
    cuts: image.cuts.map(({ name, length, outcome, bytes_read, first_unread, hashes }) => ({
      name,
      length,
      outcome,
      bytes_read,
      first_unread,
      hashes,
    })),
  };
}
