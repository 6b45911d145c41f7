// The picture the page reads for an input file. A HEIC or HEIF file is converted to PNG when something
// needs its pixels, and the conversion is kept only while something holds it: the picture on the canvas,
// a live render, a run or stitch until the engine is done with it, a rail row until its small picture is
// made. Holders of one file share one conversion, which is theirs alone: once the last lets go, so does
// every record or closure that still names it.
import { useEffect, useState } from 'react';
import { isHeicFile, keepUnreadable, requestHeicConversion, unreadableError, requestHeicPixels, type ConversionPriority, type HeicConversion } from '../engine/heic';
import type { DecodedPicture } from '../engine/protocol';
import { heldAsIs, Owned, type Held } from './held';

interface Entry {
  conversion: HeicConversion;
  /** The conversion as its holders see it, owned here. */
  picture: Promise<Held<File>>;
  owned: Owned<File> | null;
  holders: number;
  settled: boolean;
}

const entries = new Map<File, Entry>();

export interface HeldPicture<T = Held<File>> {
  /** The file itself, or its PNG conversion; fails only in a conversion. */
  picture: Promise<T>;
  /** Lets go of the conversion; once nothing holds it, it is dropped (or never made). */
  release(): void;
}

const NOTHING = () => {};

function failedPicture<T>(failure: Error): HeldPicture<T> {
  const picture = Promise.reject(failure);
  // Each reader handles the failure; the promise itself must not count as unhandled.
  picture.catch(NOTHING);
  return { picture, release: NOTHING };
}

/**
 * The picture a run reads, made for the run alone: a HEIC or HEIF file comes as its decoded pixels,
 * which the engine takes over, so nothing is left of them once the engine is done. Releasing it before
 * it is made takes it out of the queue.
 */
export function holdRunPicture(file: File): HeldPicture<File | DecodedPicture> {
  if (!isHeicFile(file)) return { picture: Promise.resolve(file), release: NOTHING };
  const failure = unreadableError(file);
  if (failure) return failedPicture(failure);
  const conversion = requestHeicPixels(file, 'run');
  return { picture: conversion.picture, release: () => void conversion.withdraw() };
}

export function holdInputPicture(file: File, priority: ConversionPriority): HeldPicture {
  if (!isHeicFile(file)) return { picture: Promise.resolve(heldAsIs(file)), release: NOTHING };
  const failure = unreadableError(file);
  if (failure) return failedPicture(failure);
  let entry = entries.get(file);
  if (entry) entry.conversion.prioritize(priority);
  else entry = startConversion(file, priority);
  const own = entry;
  own.holders += 1;
  let released = false;
  return {
    picture: own.picture,
    release() {
      if (released) return;
      released = true;
      own.holders -= 1;
      if (own.holders > 0 || entries.get(file) !== own) return;
      // One still waiting is never made; one being made is dropped once it is done.
      if (own.settled || own.conversion.withdraw()) drop(file, own);
    },
  };
}

function drop(file: File, entry: Entry): void {
  entries.delete(file);
  entry.owned?.release();
}

function startConversion(file: File, priority: ConversionPriority): Entry {
  const conversion = requestHeicConversion(file, priority);
  const picture = conversion.picture.then(
    (png) => {
      const held = new Owned(png);
      entry.settled = true;
      entry.owned = held;
      if (entry.holders === 0 && entries.get(file) === entry) drop(file, entry);
      return held;
    },
    (error: unknown) => {
      entry.settled = true;
      if (entries.get(file) === entry) entries.delete(file);
      throw error;
    },
  );
  // Each holder handles the failure; the promise itself must not count as unhandled.
  picture.catch(NOTHING);
  const entry: Entry = { conversion, picture, owned: null, holders: 0, settled: false };
  entries.set(file, entry);
  return entry;
}

/** Forgets the failures of files that are no longer listed. */
export function keepInputPictures(listed: readonly File[]): void {
  keepUnreadable(listed);
}

/** How many conversions are held or being made now, for tests. */
export function heldConversions(): number {
  return entries.size;
}

export interface InputPictureState {
  /** The picture to show; null until it is first wanted and made, or when it cannot be made. */
  picture: Held<File> | null;
  /** The conversion failed: the picture's place shows `error.heic`. */
  failed: boolean;
}

const NONE: InputPictureState = { picture: null, failed: false };

/** The input's picture, held while the component shows it and `wanted`; nothing is converted before. */
export function useInputPicture(file: File | null | undefined, priority: ConversionPriority, wanted = true): InputPictureState {
  const [state, setState] = useState<{ file: File; picture: Held<File> | null; failed: boolean } | null>(null);
  const direct = !!file && !isHeicFile(file);
  useEffect(() => {
    if (!file || !wanted || direct) return;
    let gone = false;
    const held = holdInputPicture(file, priority);
    held.picture.then(
      (picture) => !gone && setState({ file, picture, failed: false }),
      () => !gone && setState({ file, picture: null, failed: true }),
    );
    return () => {
      gone = true;
      held.release();
      setState(null);
    };
  }, [file, wanted, direct, priority]);
  // Other files are their own picture, at once.
  if (direct) return { picture: heldAsIs(file), failed: false };
  if (!file || !state || state.file !== file) return NONE;
  return { picture: state.picture, failed: state.failed };
}
