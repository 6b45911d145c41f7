// Messages between the page and the small-picture worker: plain data and blobs only.

export interface SmallPictureRequest {
  id: number;
  file: Blob;
  /** Width of the decoded picture, its height following the proportions; 0 keeps the picture's own size. */
  width: number;
  quality: ResizeQuality;
}

export type SmallPictureReply = { id: number; blob: Blob } | { id: number; error: string };
