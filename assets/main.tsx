// Page entry: the workbench mounts into #root.
import { mountApp } from '../workbench/mount';

mountApp();
