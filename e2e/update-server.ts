// A loopback update server for end-to-end tests and the update benchmark: a certificate
// authority and a server certificate made with openssl at test time, a throwaway signing key
// pair, an HTTPS server whose answers the test sets per path, and a copy of the program's
// loopback build in a folder of its own (the updater replaces that copy, never the build).
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { createServer, type Server } from 'node:https';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { programPath, ROOT } from './desktop-program';

export const LOOPBACK_PROGRAM = join(dirname(programPath()), 'morwick_update_loopback');
const KEY_SCRIPT = join(ROOT, 'scripts/update-key.sh');

export type Route = (request: IncomingMessage, response: ServerResponse) => void;

export interface UpdateServer {
  dir: string;
  origin: string;
  caFile: string;
  /** Base64 text of the throwaway public key file. */
  publicKey: string;
  routes: Map<string, Route>;
  /** Base64 text of the signature file of `file`, made with the throwaway key (or `secretKey`). */
  sign(file: string, secretKey?: string): string;
  /** A second key pair's secret key, for packages signed by someone else. */
  strangerKey(): string;
  /** A folder holding a copy of the loopback program ("morwick") configured for this server. */
  programCopy(stallTimeoutMs?: number): string;
  close(): Promise<void>;
}

function openssl(args: string[], cwd: string) {
  execFileSync('openssl', args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
}

export async function startUpdateServer(): Promise<UpdateServer> {
  const dir = mkdtempSync(join(tmpdir(), 'update-server-'));
  openssl(['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-days', '2',
    '-subj', '/CN=Zentrova Test CA', '-keyout', 'ca.key', '-out', 'ca.pem',
    '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign'], dir);
  openssl(['req', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-subj', '/CN=localhost',
    '-keyout', 'server.key', '-out', 'server.csr'], dir);
  writeFileSync(join(dir, 'server.ext'), 'subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n');
  openssl(['x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial', '-days', '2',
    '-extfile', 'server.ext', '-out', 'server.pem'], dir);
  const secretKey = join(dir, 'signing.pem');
  const publicKey = execFileSync('bash', [KEY_SCRIPT, 'new', secretKey], { encoding: 'utf8' }).trim();

  const routes = new Map<string, Route>();
  const server: Server = createServer(
    { key: execFileSync('cat', [join(dir, 'server.key')]), cert: execFileSync('cat', [join(dir, 'server.pem')]) },
    (request, response) => {
      const route = routes.get(new URL(request.url ?? '/', 'https://localhost').pathname);
      if (route) route(request, response);
      else response.writeHead(404).end('not found');
    },
  );
  await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  const origin = `https://localhost:${port}`;
  let strangers = 0;
  let copies = 0;

  return {
    dir,
    origin,
    caFile: join(dir, 'ca.pem'),
    publicKey,
    routes,
    sign: (file, key = secretKey) => execFileSync('bash', [KEY_SCRIPT, 'sign', key, file], { encoding: 'utf8' }).trim(),
    strangerKey() {
      const key = join(dir, `stranger-${strangers++}.pem`);
      execFileSync('bash', [KEY_SCRIPT, 'new', key], { encoding: 'utf8' });
      return key;
    },
    programCopy(stallTimeoutMs) {
      const folder = join(dir, `program-${copies++}`);
      execFileSync('mkdir', ['-p', folder]);
      copyFileSync(LOOPBACK_PROGRAM, join(folder, 'morwick'));
      execFileSync('chmod', ['755', join(folder, 'morwick')]);
      writeFileSync(
        join(folder, 'update-test.json'),
        JSON.stringify({
          endpoint: `${origin}/updates/zentrova/latest.json`,
          pubkey: publicKey,
          trusted_ca_file: join(dir, 'ca.pem'),
          ...(stallTimeoutMs ? { stall_timeout_ms: stallTimeoutMs } : {}),
        }),
      );
      return folder;
    },
    async close() {
      server.closeAllConnections();
      await new Promise<void>((ok) => server.close(() => ok()));
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** Answers a JSON body. */
export function json(value: unknown): Route {
  return (_request, response) => {
    const body = Buffer.from(typeof value === 'string' ? value : JSON.stringify(value));
    response.writeHead(200, { 'content-type': 'application/json', 'content-length': body.length }).end(body);
  };
}

/** Answers `bytes` in `parts` slices, `delayMs` apart, with its length announced (or not). */
export function slowly(bytes: Buffer, parts: number, delayMs: number, announce = true): Route {
  return (_request, response) => {
    response.writeHead(200, { 'content-type': 'application/octet-stream', ...(announce ? { 'content-length': bytes.length } : {}) });
    const size = Math.ceil(bytes.length / parts);
    let at = 0;
    const next = () => {
      if (at >= bytes.length) return void response.end();
      response.write(bytes.subarray(at, at + size));
      at += size;
      setTimeout(next, delayMs);
    };
    next();
  };
}
