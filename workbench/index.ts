// The workbench's public face: the root, its mount, and the records other areas share.
export { App, acceptedFiles } from './App';
export { mountApp } from './mount';
export { DEFAULT_OPTIONS, optionsForFile, type BatchProgress, type EditorTool, type WorkbenchMode } from './options';
export { EMPTY_EDITS, hasRefinement, mergeEdit, removeEditAt, type EditMap, type FileEdit } from './edits';
export { formatDelta, icoFileName } from './format';
export { saveBlob, saveResultsZip, readDataUrl, copyDataUrl, saveIco } from './results/downloads';
export { ReportPanel, ResultRow, RESULTS_COLLAPSED_ROWS, RESULTS_LIST_MAX_HEIGHT } from './results/ReportPanel';
export * from './icons';
