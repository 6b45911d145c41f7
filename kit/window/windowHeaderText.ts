/** The window header's own labels, by language. */
export interface WindowHeaderLabels {
  minimize: string;
  maximize: string;
  restore: string;
  close: string;
}

export const WINDOW_HEADER_TEXT: Readonly<Record<string, WindowHeaderLabels>> = {
  en: { minimize: 'Minimize', maximize: 'Maximize', restore: 'Restore', close: 'Close' },
  zh: { minimize: '最小化', maximize: '最大化', restore: '还原', close: '关闭' },
  de: { minimize: 'Minimieren', maximize: 'Maximieren', restore: 'Wiederherstellen', close: 'Schließen' },
  ja: { minimize: '最小化', maximize: '最大化', restore: '元に戻す', close: '閉じる' },
  es: { minimize: 'Minimizar', maximize: 'Maximizar', restore: 'Restaurar', close: 'Cerrar' },
};

/** The labels of `lang`, or the English ones when the language has none. */
export function windowHeaderLabels(lang: string): WindowHeaderLabels {
  return Object.prototype.hasOwnProperty.call(WINDOW_HEADER_TEXT, lang) ? WINDOW_HEADER_TEXT[lang] : WINDOW_HEADER_TEXT.en;
}
