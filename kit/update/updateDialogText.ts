// The update dialog's texts; {v} is the version, {p} the whole-number percent.
export interface UpdateDialogText {
  title: string;
  later: string;
  installNow: string;
  downloading: string;
  ready: string;
  install: string;
  error: string;
  retry: string;
}

export const UPDATE_DIALOG_TEXT: Readonly<Record<string, UpdateDialogText>> = Object.freeze({
  en: {
    title: 'New version {v}',
    later: 'Later',
    installNow: 'Update now',
    downloading: 'Downloading update… {p}%',
    ready: 'Update downloaded and ready to install.',
    install: 'Install and Restart',
    error: 'Update download failed.',
    retry: 'Retry',
  },
  zh: {
    title: '发现新版本 {v}',
    later: '稍后',
    installNow: '立即更新',
    downloading: '正在下载更新… {p}%',
    ready: '更新已下载完成。',
    install: '立即安装并重启',
    error: '更新下载失败。',
    retry: '重试',
  },
  de: {
    title: 'Neue Version {v}',
    later: 'Später',
    installNow: 'Jetzt aktualisieren',
    downloading: 'Update wird geladen… {p}%',
    ready: 'Update geladen und bereit zur Installation.',
    install: 'Installieren und neu starten',
    error: 'Update-Download fehlgeschlagen.',
    retry: 'Wiederholen',
  },
  ja: {
    title: '新しいバージョン {v}',
    later: '後で',
    installNow: '今すぐアップデート',
    downloading: 'アップデートをダウンロード中… {p}%',
    ready: 'アップデートのダウンロードが完了しました。',
    install: 'インストールして再起動',
    error: 'アップデートのダウンロードに失敗しました。',
    retry: '再試行',
  },
  es: {
    title: 'Nueva versión {v}',
    later: 'Más tarde',
    installNow: 'Actualizar ahora',
    downloading: 'Descargando actualización… {p}%',
    ready: 'Actualización descargada y lista para instalar.',
    install: 'Instalar y reiniciar',
    error: 'Error al descargar la actualización.',
    retry: 'Reintentar',
  },
});
