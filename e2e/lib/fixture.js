// One private desktop per test file: Xvfb, a session bus, openbox, fresh HOME and XDG
// folders, and WebKitWebDriver on a free port driving the real executable. Everything
// started here is ended by stop().
import { spawn } from 'node:child_process'
import { mkdtempSync, mkdirSync, rmSync, openSync, closeSync, readFileSync, existsSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import net from 'node:net'
import { remote } from 'webdriverio'

export const VELTO_EXE = process.env.VELTO_EXE || new URL('../../build/velto', import.meta.url).pathname

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer()
    srv.unref()
    srv.on('error', reject)
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address()
      srv.close(() => resolve(port))
    })
  })
}

// Waits for cond() to return a truthy value, polling, until the deadline.
export async function waitFor(cond, { timeout = 15000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout
  let last
  for (;;) {
    try {
      last = await cond()
      if (last) return last
    } catch (e) {
      last = e
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}` + (last instanceof Error ? `: ${last.message}` : ''))
    await new Promise((r) => setTimeout(r, interval))
  }
}

function readLine(stream, timeout) {
  return new Promise((resolve, reject) => {
    let buf = ''
    const timer = setTimeout(() => reject(new Error('no line in time')), timeout)
    stream.on('data', (d) => {
      buf += d.toString()
      const i = buf.indexOf('\n')
      if (i >= 0) {
        clearTimeout(timer)
        resolve(buf.slice(0, i).trim())
      }
    })
  })
}

export class Desktop {
  constructor() {
    this.procs = []
    this.root = mkdtempSync(join(tmpdir(), 'velto_e2e_'))
    this.home = join(this.root, 'home')
    for (const d of ['home', 'data', 'config', 'cache', 'runtime']) mkdirSync(join(this.root, d), { mode: 0o700 })
  }

  get env() {
    return {
      ...process.env,
      DISPLAY: this.display,
      DBUS_SESSION_BUS_ADDRESS: this.busAddress,
      HOME: this.home,
      XDG_DATA_HOME: join(this.root, 'data'),
      XDG_CONFIG_HOME: join(this.root, 'config'),
      XDG_CACHE_HOME: join(this.root, 'cache'),
      XDG_RUNTIME_DIR: join(this.root, 'runtime'),
      WAYLAND_DISPLAY: '',
      NO_AT_BRIDGE: '1',
    }
  }

  get dataDir() {
    return join(this.root, 'data', 'com.velto.app')
  }

  spawn(cmd, args, opts = {}) {
    const p = spawn(cmd, args, { env: this.env, stdio: ['ignore', 'pipe', 'pipe'], ...opts })
    this.procs.push(p)
    return p
  }

  async start() {
    const x = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'pipe', 'ignore'] })
    this.procs.push(x)
    this.display = ':' + (await readLine(x.stdout, 10000))
    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] })
    this.procs.push(bus)
    this.busAddress = await readLine(bus.stdout, 10000)
    const wm = this.spawn('openbox', ['--sm-disable'])
    wm.stdout.resume()
    wm.stderr.resume()
    await waitFor(() => this.xprop(['-root', '_NET_SUPPORTING_WM_CHECK']).then((s) => s.includes('window id')), { what: 'openbox' })
    return this
  }

  // Runs a command on this desktop and resolves with its standard output.
  run(cmd, args) {
    return new Promise((resolve, reject) => {
      const p = spawn(cmd, args, { env: this.env, stdio: ['ignore', 'pipe', 'pipe'] })
      let out = ''
      let err = ''
      p.stdout.on('data', (d) => (out += d))
      p.stderr.on('data', (d) => (err += d))
      p.on('error', reject)
      p.on('close', (code) => resolve({ code, out, err }))
    })
  }

  async xprop(args) {
    const r = await this.run('xprop', args)
    return r.out
  }

  // Starts WebKitWebDriver and a session on Velto; the session's browser is our executable.
  async startVelto({ args = [] } = {}) {
    const port = await freePort()
    const logPath = join(this.root, 'webdriver.log')
    const fd = openSync(logPath, 'a')
    const drv = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], { env: this.env, stdio: ['ignore', fd, fd] })
    closeSync(fd)
    this.procs.push(drv)
    await waitFor(
      () =>
        new Promise((resolve) => {
          const s = net.connect(port, '127.0.0.1', () => {
            s.end()
            resolve(true)
          })
          s.on('error', () => resolve(false))
        }),
      { what: 'WebKitWebDriver' },
    )
    this.browser = await remote({
      hostname: '127.0.0.1',
      port,
      logLevel: 'silent',
      connectionRetryCount: 0,
      capabilities: {
        'webkitgtk:browserOptions': { binary: VELTO_EXE, args },
      },
    })
    return this.browser
  }

  // Ends the session (WebKitWebDriver ends the program with it) and starts a new one on
  // the same folders, as a user restarting Velto would.
  async restartVelto(opts = {}) {
    if (this.browser) await this.browser.deleteSession().catch(() => {})
    this.browser = undefined
    return this.startVelto(opts)
  }

  logFile() {
    const p = join(this.dataDir, 'logs', 'velto.log')
    return existsSync(p) ? readFileSync(p, 'utf8') : ''
  }

  async stop() {
    if (this.browser) {
      await this.browser.deleteSession().catch(() => {})
      this.browser = undefined
    }
    for (const p of this.procs.reverse()) {
      if (p.exitCode === null && p.signalCode === null) p.kill('SIGKILL')
    }
    // Wait for what was killed to be gone before removing its folders: a process still
    // writing (a cache, a log) would make the removal fail.
    await Promise.all(
      this.procs.map((p) => (p.exitCode !== null || p.signalCode !== null ? null : new Promise((r) => p.once('exit', r)))),
    )
    this.procs = []
    rmSync(this.root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 })
  }
}
