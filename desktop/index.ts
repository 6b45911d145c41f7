export { isDesktop } from './detect';
export { IMPORT_EXTENSIONS, lowerExtension, mimeForName } from './file-types';
export { collectImages, importFolder } from './folder-import';
export { saveAllToFolder, type ConfirmReplace, type ReplaceQuestion, type SaveAllOutcome } from './save-all';
export { TitleBar, type TitleBarProps } from './TitleBar';
export { closeWindow, minimizeWindow } from './window-services';
export { NO_PENDING_OFFER, UPDATE_CHECK_SCHEDULE, updateAdapter, type UpdateHandle } from './update-adapter';
