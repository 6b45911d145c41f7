// Paths written into the stand-in scripts that tests make stay one path whatever the temporary
// folder's name holds (spaces, quotes, "$").

/** `text` as one word of a shell command: single-quoted, each of its own single quotes closed, escaped and opened again. */
export const shellWord = (text: string): string => `'${text.replaceAll("'", "'\\''")}'`;
