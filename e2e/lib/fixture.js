// One private desktop per test file: Xvfb, a session bus, openbox, fresh HOME and XDG
// folders, the real executable with its automation server on a port of its own, and
// WebKitWebDriver on a free port driving it. Everything started here is ended by stop().
//
// Every step says on standard error what it starts or waits for, and every wait has a
// deadline that names what it waited for (with the tail of the log of the process
// concerned): a run that stops moving shows where it stopped instead of printing nothing.
import { spawn } from 'node:child_process'
import {
  mkdtempSync,
  mkdirSync,
  rmSync,
  openSync,
  closeSync,
  readFileSync,
  existsSync,
  readdirSync,
  readlinkSync,
} from 'node:fs'
import { tmpdir } from 'node:os'
import { basename, join } from 'node:path'
import net from 'node:net'
import { remote } from 'webdriverio'

export const VELTO_EXE = process.env.VELTO_EXE || new URL('../../build/velto', import.meta.url).pathname

// Deadlines of the fixture's own steps: far above what a loaded two-core machine needs,
// far below the test runner's own time-out, so the fixture is the one that names the step.
const START_DEADLINE = 30000
const SESSION_DEADLINE = 90000
const END_DEADLINE = 20000

export function note(message) {
  process.stderr.write(`[fixture ${new Date().toISOString().slice(11, 23)}] ${message}\n`)
}

// Resolves or rejects as `promise` does, or rejects once `ms` have passed with an error
// that names `what` (and what `detail()` tells at that moment).
export function withDeadline(promise, ms, what, detail = () => '') {
  let timer
  const expired = new Promise((_, reject) => {
    timer = setTimeout(() => {
      const more = detail()
      reject(new Error(`gave up after ${ms / 1000} s waiting for ${what}${more ? `\n${more}` : ''}`))
    }, ms)
  })
  return Promise.race([promise, expired]).finally(() => clearTimeout(timer))
}

// Waits for cond() to return a truthy value, polling, until the deadline. A check that
// does not answer by the deadline counts as a failed wait too.
export async function waitFor(cond, { timeout = 15000, interval = 100, what = 'condition', detail, signal } = {}) {
  const end = Date.now() + timeout
  let last
  for (;;) {
    signal?.throwIfAborted()
    try {
      last = await withDeadline(
        Promise.resolve().then(cond),
        Math.max(end - Date.now(), interval),
        `an answer while checking for ${what}`,
      )
      if (last) return last
    } catch (e) {
      last = e
    }
    if (Date.now() > end) {
      const why = last instanceof Error ? `: ${last.message}` : ''
      // What the test says of the state it saw, when it says something (a detail may ask
      // the page, so it has a deadline of its own).
      const more = detail
        ? await withDeadline(Promise.resolve().then(detail), 5000, 'the detail').catch(
            (e) => `(no detail: ${e.message})`,
          )
        : ''
      throw new Error(`timed out after ${timeout / 1000} s waiting for ${what}${why}${more ? `\n${more}` : ''}`)
    }
    await new Promise((r) => setTimeout(r, interval))
  }
}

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

// A port for a program's automation server, below the range the system hands out by itself
// (/proc/sys/net/ipv4/ip_local_port_range), so that no socket bound to port 0 nor any
// outgoing connection takes it meanwhile.
function automationPort() {
  let low = 32768
  try {
    low = Number(readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').trim().split(/\s+/)[0]) || low
  } catch {}
  const floor = Math.min(10000, low - 1000)
  return floor + Math.floor(Math.random() * (low - floor))
}

// What listens on 127.0.0.1:<port> over TCP: null for nothing, else whether `pid` holds
// that socket (found in /proc/net/tcp, then by its inode among the process's descriptors).
function listenerHeldBy(port, pid) {
  const local = `0100007F:${port.toString(16).toUpperCase().padStart(4, '0')}`
  let inode = null
  for (const line of readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1)) {
    const f = line.trim().split(/\s+/)
    if (f[1] === local && f[3] === '0A') inode = f[9]
  }
  if (inode === null) return null
  let fds = []
  try {
    fds = readdirSync(`/proc/${pid}/fd`)
  } catch {}
  return fds.some((fd) => {
    try {
      return readlinkSync(`/proc/${pid}/fd/${fd}`) === `socket:[${inode}]`
    } catch {
      return false
    }
  })
}

// An error of WebKitWebDriver's that says it no longer knows the session.
const sessionGone = (e) => /invalid session id|session deleted/.test(`${e?.name} ${e?.message}`)

// Whether WebKitWebDriver still knows the session.
async function sessionAnswers(browser) {
  try {
    await browser.getTitle()
    return true
  } catch (e) {
    return !sessionGone(e)
  }
}

function tail(path, lines = 15) {
  if (!path || !existsSync(path)) return ''
  const text = readFileSync(path, 'utf8').trimEnd()
  return text ? text.split('\n').slice(-lines).join('\n') : ''
}

// Processes of a process group that have not ended (zombies have).
export function groupMembers(pgid) {
  const members = []
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue
    let stat
    try {
      stat = readFileSync(`/proc/${name}/stat`, 'utf8')
    } catch {
      continue
    }
    // Fields after the command name, which may itself hold spaces and parentheses.
    const [state, , group] = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
    if (Number(group) === pgid && state !== 'Z' && state !== 'X') {
      let cmd = ''
      try {
        cmd = readFileSync(`/proc/${name}/cmdline`, 'utf8').split('\0')[0]
      } catch {}
      members.push({ pid: Number(name), cmd })
    }
  }
  return members
}

const describe = (members) => members.map((m) => `${m.cmd} (${m.pid})`).join(', ')

// A child started in a process group of its own, so that ending it ends what it started
// in turn (WebKitWebDriver starts Velto, Velto its web processes). Its standard error (and
// output, unless piped) goes to its own log file.
class Child {
  constructor(name, cmd, args, { env, logPath, stdout = 'log', ...options }) {
    this.name = name
    this.logPath = logPath
    const fd = openSync(logPath, 'a')
    try {
      this.proc = spawn(cmd, args, {
        env,
        detached: true,
        stdio: ['ignore', stdout === 'pipe' ? 'pipe' : fd, fd],
        ...options,
      })
    } finally {
      closeSync(fd)
    }
    this.exited = new Promise((resolve) => {
      this.proc.once('exit', (code, signal) => resolve({ code, signal }))
      this.proc.once('error', (error) => resolve({ error }))
    })
    this.exited.then((how) => {
      this.exit = how
    })
  }

  get pid() {
    return this.proc.pid
  }

  get running() {
    return this.exit === undefined
  }

  // How it ended, for messages.
  get ending() {
    const e = this.exit
    if (!e) return `${this.name} is still running`
    if (e.error) return `${this.name} could not start: ${e.error.message}`
    return `${this.name} exited (${e.signal ? `signal ${e.signal}` : `code ${e.code}`})`
  }

  report(lines = 15) {
    const log = tail(this.logPath, lines)
    return `${this.ending}; ${log ? `the end of its log (${this.logPath}):\n${log}` : 'its log is empty'}`
  }

  // What is left of its group, itself included.
  members() {
    return this.pid ? groupMembers(this.pid) : []
  }

  kill(signal = 'SIGKILL') {
    // A group with no member left is not signalled: its number may be someone else's now.
    if (!this.pid || (!this.running && this.members().length === 0)) return
    try {
      process.kill(-this.pid, signal)
    } catch {}
  }

  // Waits until the child and every process of its group have ended.
  gone(timeout) {
    return waitFor(() => !this.running && this.members().length === 0, {
      timeout,
      interval: 50,
      what: `${this.name} and the processes it started to end`,
      detail: () => `still running: ${describe(this.members())}`,
    })
  }
}

// Runs wait(signal) but fails as soon as `child` ends: waiting for a process that is gone
// would only wait for the deadline. The signal stops the wait's polling then.
function whileRunning(child, wait) {
  const abort = new AbortController()
  return Promise.race([
    wait(abort.signal),
    child.exited.then(() => {
      abort.abort()
      throw new Error(child.report())
    }),
  ])
}

// Reads the first line the stream writes.
function firstLine(stream) {
  return new Promise((resolve, reject) => {
    let buf = ''
    stream.on('data', (d) => {
      buf += d.toString()
      const i = buf.indexOf('\n')
      if (i >= 0) resolve(buf.slice(0, i).trim())
    })
    stream.on('error', reject)
  })
}

// Whatever is still running when this process ends is ended with it, and its folders
// removed: a file cut off by the runner's time-out (a SIGTERM) never reaches its `after`
// hook.
const live = new Set()
const endAll = () => {
  for (const desktop of live) {
    for (const c of desktop.children) c.kill()
    try {
      rmSync(desktop.root, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 })
    } catch {}
  }
  live.clear()
}
process.on('exit', endAll)
for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
  process.once(signal, () => {
    note(`${signal}: ending what the fixture started`)
    endAll()
    process.kill(process.pid, signal)
  })
}

export class Desktop {
  // `screen`: the X screen's size, "<width>x<height>".
  constructor({ screen = '1280x800' } = {}) {
    this.screen = screen
    this.children = []
    this.root = mkdtempSync(join(tmpdir(), 'velto_e2e_'))
    this.home = join(this.root, 'home')
    this.logDir = join(this.root, 'logs')
    for (const d of ['home', 'data', 'config', 'cache', 'runtime', 'logs'])
      mkdirSync(join(this.root, d), { mode: 0o700 })
    live.add(this)
  }

  get env() {
    return {
      ...process.env,
      DISPLAY: this.display,
      DBUS_SESSION_BUS_ADDRESS: this.busAddress,
      // The machine's own system bus (its login manager among others) is never reached
      // from a test: a test that needs one starts its own and points this at it.
      DBUS_SYSTEM_BUS_ADDRESS: `unix:path=${join(this.root, 'no-system-bus')}`,
      HOME: this.home,
      XDG_DATA_HOME: join(this.root, 'data'),
      XDG_CONFIG_HOME: join(this.root, 'config'),
      XDG_CACHE_HOME: join(this.root, 'cache'),
      XDG_RUNTIME_DIR: join(this.root, 'runtime'),
      WAYLAND_DISPLAY: '',
      NO_AT_BRIDGE: '1',
      ...this.#sanitizerEnv(),
    }
  }

  // A program built with the sanitizers writes what they find to files of the desktop's
  // log folder, one per process (its standard error goes wherever WebKitWebDriver's goes):
  // `stop` fails the file when any was written. Leaks are not looked for here: the program
  // ends by its window being closed, and the C++ tests check leaks.
  #sanitizerEnv() {
    const prefix = join(this.logDir, 'sanitizer')
    const options = (name, extra) => {
      const own = process.env[name]
      return own === undefined ? {} : { [name]: `${own}${own ? ':' : ''}${extra}log_path=${prefix}` }
    }
    return { ...options('ASAN_OPTIONS', 'detect_leaks=0:'), ...options('UBSAN_OPTIONS', '') }
  }

  // What the sanitizers reported in this desktop's processes, if anything.
  sanitizerReports() {
    if (!existsSync(this.logDir)) return []
    return readdirSync(this.logDir)
      .filter((f) => f.startsWith('sanitizer.'))
      .map((f) => `${f}:\n${readFileSync(join(this.logDir, f), 'utf8')}`)
  }

  get dataDir() {
    return join(this.root, 'data', 'com.velto.app')
  }

  child(name, cmd, args, opts = {}) {
    const taken = this.children.filter((c) => c.name === name || c.name.startsWith(`${name}-`)).length
    const unique = taken ? `${name}-${taken + 1}` : name
    const c = new Child(unique, cmd, args, { env: this.env, logPath: join(this.logDir, `${unique}.log`), ...opts })
    this.children.push(c)
    return c
  }

  // Starts a program on this desktop (its output goes to a log file of its own) and
  // answers its ChildProcess; stop() ends it and what it started if still running.
  spawn(cmd, args, opts = {}) {
    return this.child(basename(cmd), cmd, args, opts).proc
  }

  async start() {
    try {
      await this.startDisplay()
      await this.#startBus()
      await this.#startWindowManager()
    } catch (e) {
      // The hook that called start() has no desktop to stop: end what was started here.
      await this.stop().catch((s) => note(s.message))
      throw e
    }
    return this
  }

  // The X server alone; start() starts it first.
  async startDisplay() {
    note(`starting Xvfb (folders in ${this.root})`)
    // -noreset: without it the server resets whenever its last client leaves, which a
    // poll of ours does while openbox is still connecting; openbox's connection then dies
    // with the reset ("Failed to open the display").
    const xvfbArgs = ['-displayfd', '1', '-screen', '0', `${this.screen}x24`, '-nolisten', 'tcp', '-noreset']
    const x = this.child('xvfb', 'Xvfb', xvfbArgs, { stdout: 'pipe' })
    const number = await withDeadline(
      whileRunning(x, () => firstLine(x.proc.stdout)),
      START_DEADLINE,
      'Xvfb to tell its display',
      () => x.report(),
    )
    x.proc.stdout.resume()
    this.display = ':' + number
    note(`Xvfb runs display ${this.display}`)
  }

  async #startBus() {
    note('starting the session bus')
    // Its socket in the desktop's folder: the session configuration's own place is /tmp,
    // where a killed bus leaves its socket behind.
    const address = `--address=unix:path=${join(this.root, 'bus')}`
    const bus = this.child('dbus', 'dbus-daemon', ['--session', '--nofork', address, '--print-address=1'], {
      stdout: 'pipe',
    })
    this.busAddress = await withDeadline(
      whileRunning(bus, () => firstLine(bus.proc.stdout)),
      START_DEADLINE,
      'dbus-daemon to tell its address',
      () => bus.report(),
    )
    bus.proc.stdout.resume()
  }

  async #startWindowManager() {
    note('starting openbox')
    const wm = this.child('openbox', 'openbox', ['--sm-disable'])
    await whileRunning(wm, (signal) =>
      waitFor(() => this.xprop(['-root', '_NET_SUPPORTING_WM_CHECK']).then((s) => s.includes('window id')), {
        what: 'openbox to manage the screen',
        timeout: START_DEADLINE,
        detail: () => wm.report(),
        signal,
      }),
    )
    note('desktop ready')
  }

  // Runs a command on this desktop and resolves with its exit code and output; one that
  // has not finished by the deadline is ended and fails the call.
  run(cmd, args, { timeout = 15000 } = {}) {
    return new Promise((resolve, reject) => {
      const p = spawn(cmd, args, { env: this.env, stdio: ['ignore', 'pipe', 'pipe'] })
      let out = ''
      let err = ''
      const timer = setTimeout(() => {
        p.kill('SIGKILL')
        reject(new Error(`${cmd} ${args.join(' ')} did not finish in ${timeout / 1000} s`))
      }, timeout)
      p.stdout.on('data', (d) => (out += d))
      p.stderr.on('data', (d) => (err += d))
      p.on('error', (e) => {
        clearTimeout(timer)
        reject(e)
      })
      p.on('close', (code) => {
        clearTimeout(timer)
        resolve({ code, out, err })
      })
    })
  }

  async xprop(args) {
    const r = await this.run('xprop', args)
    return r.out
  }

  // Starts Velto with its automation server on a port of its own, WebKitWebDriver aimed at
  // that port, and a session. WebKitWebDriver left to start the program itself picks the
  // port by binding a free one and letting it go: with several desktops at once, two drivers
  // can draw the same port, the second program then runs with no automation server and its
  // driver takes over the first one's program (the other session turns up invalid). Here the
  // port is the program's own, checked, before a driver is aimed at it.
  //
  // The session is ready once the page answers a script with its transport in place. A
  // session that WebKitWebDriver drops before that, with Velto still running ("invalid
  // session id"), is started once more on the same folders; Velto ending is a failure.
  async startVelto({ args = [] } = {}) {
    for (let attempt = 1; ; attempt++) {
      try {
        return await this.#startSession(args)
      } catch (e) {
        const velto = this.velto
        const lost = velto?.running && sessionGone(e)
        const log = this.logTail(25)
        const why = `${e.message.split('\n')[0]}\n${velto?.report(30) ?? ''}\nthe end of Velto's log:\n${log}`
        this.browser = undefined
        await this.#endSession()
        if (!lost || attempt === 2) throw new Error(`the WebDriver session on Velto failed: ${why}`)
        note(`the session was lost while Velto ran: ${why}\nstarting again`)
      }
    }
  }

  async #startSession(args) {
    const velto = await this.#startAutomatedVelto(args)
    this.velto = velto
    // A session made while the main view loads its first page can be dropped by
    // WebKitWebDriver moments later: the driver is aimed at the program once it is loaded.
    await whileRunning(velto, (signal) =>
      waitFor(() => tail(velto.logPath, 200).includes('Main window page loaded'), {
        what: "Velto's main page to load",
        timeout: START_DEADLINE,
        interval: 50,
        detail: () => velto.report(),
        signal,
      }),
    )
    const drv = await this.#startDriver([`--target=127.0.0.1:${velto.inspectorPort}`])
    this.driver = drv
    note('creating the WebDriver session')
    const session = async () => {
      const browser = await remote({
        hostname: '127.0.0.1',
        port: this.port,
        logLevel: 'silent',
        connectionRetryCount: 0,
        capabilities: {},
      })
      const ready = () => browser.execute(() => document.readyState === 'complete' && !!window.__VELTO__)
      // A page still loading is asked again; a dropped session ends the wait.
      let dropped = null
      await waitFor(
        () =>
          ready().catch((e) => {
            if (!sessionGone(e)) return false
            dropped = e
            return true
          }),
        { what: 'the page with its transport', timeout: START_DEADLINE },
      )
      if (dropped) throw dropped
      return browser
    }
    this.browser = await withDeadline(
      whileRunning(velto, () => whileRunning(drv, session)),
      SESSION_DEADLINE,
      'the WebDriver session on Velto',
      () => `${velto.report(30)}; ${drv.report(30)}`,
    )
    note('session ready')
    return this.browser
  }

  // Velto listening for automation on 127.0.0.1:<port>, the listening socket checked to be
  // its own. The port is drawn below the range the system hands out for port 0 and outgoing
  // connections, so that only another program asking for that very port can hold it; the
  // program then runs with no automation server, and is started again on another port.
  async #startAutomatedVelto(args) {
    for (let attempt = 1; ; attempt++) {
      const port = automationPort()
      note(`starting ${VELTO_EXE} (automation on port ${port})`)
      const velto = this.child('velto', VELTO_EXE, args, {
        env: { ...this.env, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${port}` },
      })
      velto.inspectorPort = port
      const what = `Velto to listen for automation on port ${port}`
      try {
        await whileRunning(velto, (signal) =>
          waitFor(() => listenerHeldBy(port, velto.pid) !== null, {
            what,
            timeout: START_DEADLINE,
            interval: 50,
            signal,
          }),
        )
        if (listenerHeldBy(port, velto.pid)) return velto
        note(`port ${port} is held by another program`)
      } catch (e) {
        if (attempt === 3) throw e
        note(e.message)
      }
      velto.kill()
      await velto.gone(END_DEADLINE)
      if (attempt === 3) throw new Error(`${what}: the port was held by another program three times`)
    }
  }

  async #startDriver(args) {
    // The port is free when chosen but may be taken before WebKitWebDriver binds it: it
    // then exits at once, and another port is tried.
    for (let attempt = 1; ; attempt++) {
      const port = await freePort()
      note(`starting WebKitWebDriver on port ${port}`)
      const drv = this.child('webdriver', 'WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1', ...args])
      try {
        await whileRunning(drv, (signal) =>
          waitFor(
            () =>
              new Promise((resolve) => {
                const s = net.connect(port, '127.0.0.1', () => {
                  s.end()
                  resolve(drv.running)
                })
                s.on('error', () => resolve(false))
              }),
            {
              what: `WebKitWebDriver to listen on port ${port}`,
              timeout: START_DEADLINE,
              detail: () => drv.report(),
              signal,
            },
          ),
        )
        this.port = port
        return drv
      } catch (e) {
        drv.kill()
        if (drv.running || attempt === 3) throw e
        note(`${e.message}\ntrying another port`)
      }
    }
  }

  // Ends the session and Velto with it, as WebKitWebDriver does with a program it started
  // (it kills it), and waits until Velto and its web processes are gone, so that a next
  // start does not find the old instance still holding the single-instance lock.
  async #endSession() {
    const browser = this.browser
    const velto = this.velto
    const drv = this.driver
    this.browser = this.velto = this.driver = undefined
    if (browser) {
      // A session that ended on its own before leaves Velto running: its log says why.
      if (!(await withDeadline(sessionAnswers(browser), 5000, 'the session').catch(() => true))) {
        const log = this.logTail(25)
        note(`the session had ended before; the end of Velto's log:\n${log}`)
      }
      note('ending the WebDriver session')
      await withDeadline(browser.deleteSession(), END_DEADLINE, 'WebKitWebDriver to end the session').catch((e) =>
        note(`WebKitWebDriver answered the end of the session with: ${e.message.split('\n')[0]}`),
      )
    }
    for (const c of [drv, velto]) {
      if (!c) continue
      c.kill()
      await c.gone(END_DEADLINE)
    }
  }

  // Ends the session (WebKitWebDriver ends the program with it) and starts a new one on
  // the same folders, as a user restarting Velto would.
  async restartVelto(opts = {}) {
    await this.#endSession()
    return this.startVelto(opts)
  }

  logFile() {
    const p = join(this.dataDir, 'logs', 'velto.log')
    return existsSync(p) ? readFileSync(p, 'utf8') : ''
  }

  // The last lines of Velto's own log.
  logTail(lines) {
    return tail(join(this.dataDir, 'logs', 'velto.log'), lines)
  }

  // Ends everything started here, then removes the folders. Safe to call twice.
  async stop() {
    note('ending the desktop')
    const problems = []
    await this.#endSession().catch((e) => problems.push(e.message))
    const children = this.children.reverse()
    this.children = []
    for (const c of children) c.kill()
    // Wait for what was killed to be gone before removing its folders: a process still
    // writing (a cache, a log) would make the removal fail.
    const ends = await Promise.allSettled(children.map((c) => c.gone(END_DEADLINE)))
    for (const e of ends) if (e.status === 'rejected') problems.push(e.reason.message)
    for (const r of this.sanitizerReports()) problems.push(`a sanitizer reported an error in ${r}`)
    live.delete(this)
    try {
      rmSync(this.root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 })
    } catch (e) {
      problems.push(`could not remove ${this.root}: ${e.message}`)
    }
    if (problems.length) throw new Error(`the desktop did not end cleanly:\n${problems.join('\n')}`)
    note('desktop ended')
  }
}
