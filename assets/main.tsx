// Page entry: on the desktop the error bridge goes in first, then the workbench mounts into #root.
import { isDesktop } from '../desktop';
import { installErrorBridge, logCaughtRejection } from '../desktop/error-bridge';
import { setDecoderLog } from '../engine/heic';
import { mountApp } from '../workbench/mount';

if (isDesktop()) {
  installErrorBridge();
  setDecoderLog(logCaughtRejection);
}
mountApp();
