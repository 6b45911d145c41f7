// Page entry: on the desktop the error bridge goes in first, then the workbench mounts into #root.
import { isDesktop } from '../desktop';
import { installErrorBridge } from '../desktop/error-bridge';
import { mountApp } from '../workbench/mount';

if (isDesktop()) installErrorBridge();
mountApp();
