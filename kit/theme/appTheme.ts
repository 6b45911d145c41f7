import { createThemeController } from './createThemeController';

export const THEME_KEY = 'morwick:theme';

/** The application's theme controller; the stored choice is read once, here, when the page loads. */
export const themeController = createThemeController({ storageKey: THEME_KEY });
