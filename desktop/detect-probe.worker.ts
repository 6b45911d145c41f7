// Test helper: answers what isDesktop says inside a worker.
import { isDesktop } from './detect';

(self as unknown as { __MORWICK__?: unknown }).__MORWICK__ = {};
postMessage(isDesktop());
