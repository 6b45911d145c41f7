import type { EncodedPicture } from './protocol';

/** The picture as a file for the pipeline to read: a file as it is, encoded bytes wrapped in one. */
export function pictureFile(picture: File | EncodedPicture): File {
  return picture instanceof Blob ? picture : new File([picture.bytes], picture.name, { type: picture.type });
}
