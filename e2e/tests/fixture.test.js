// The fixture itself: a desktop that cannot start fails at once, says why and leaves
// nothing running; the X server does not reset under a connecting client; a test file cut
// off by the runner takes its desktop with it; a wait whose check never answers ends.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import { existsSync, mkdtempSync, writeFileSync, rmSync, readdirSync, readFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Desktop, waitFor, withDeadline } from '../lib/fixture.js'

// The live children of a process, read from /proc: what a fixture left running, whatever
// it keeps of them itself.
function liveChildren(ppid) {
  const found = []
  for (const name of readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(name)) continue
    let stat
    try {
      stat = readFileSync(`/proc/${name}/stat`, 'utf8')
    } catch {
      continue
    }
    const [state, parent] = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
    if (Number(parent) === ppid && state !== 'Z' && state !== 'X') found.push(Number(name))
  }
  return found
}

function alive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
    return !['Z', 'X'].includes(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[0])
  } catch {
    return false
  }
}

const allEnded = (pids) =>
  waitFor(() => !pids.some(alive), {
    timeout: 10000,
    what: 'every process the desktop started to end',
    detail: () => `still running: ${pids.filter(alive).join(', ')}`,
  })

test('the X server keeps what a client left on it once that client is gone', async () => {
  // A server that resets when its last client leaves also drops a client that is still
  // connecting: openbox, while the fixture's first polls come and go.
  const desktop = new Desktop()
  try {
    await desktop.startDisplay()
    const set = await desktop.run('xprop', ['-root', '-f', 'VELTO_PROBE', '8s', '-set', 'VELTO_PROBE', 'kept'])
    assert.equal(set.code, 0, set.err)
    assert.match(await desktop.xprop(['-root', 'VELTO_PROBE']), /VELTO_PROBE\(STRING\) = "kept"/)
  } finally {
    await desktop.stop()
  }
})

test('a window manager that exits fails the start at once with its log, and nothing is left running', async () => {
  const bin = mkdtempSync(join(tmpdir(), 'velto_fake_wm_'))
  const message = 'Openbox-Message: Failed to open the display from the DISPLAY environment variable.'
  writeFileSync(join(bin, 'openbox'), `#!/bin/sh\necho "${message}" >&2\nexit 1\n`, { mode: 0o755 })
  const path = process.env.PATH
  process.env.PATH = `${bin}:${path}`
  try {
    const began = Date.now()
    await assert.rejects(new Desktop().start(), (e) => {
      assert.match(e.message, /openbox exited \(code 1\)/)
      assert.ok(e.message.includes(message), e.message)
      return true
    })
    assert.ok(Date.now() - began < 10000, `the start took ${Date.now() - began} ms to fail`)
    assert.deepEqual(liveChildren(process.pid), [])
  } finally {
    process.env.PATH = path
    rmSync(bin, { recursive: true, force: true })
  }
})

test('a test file ended by the runner ends its desktop with it and removes its folders', async () => {
  const fixture = new URL('../lib/fixture.js', import.meta.url).href
  const script = `
    import { readdirSync, readFileSync } from 'node:fs'
    import { Desktop } from ${JSON.stringify(fixture)}
    ${liveChildren.toString()}
    const desktop = await new Desktop().start()
    console.log(JSON.stringify({ pids: liveChildren(process.pid), root: desktop.root }))
    setInterval(() => {}, 1000)
  `
  const child = spawn(process.execPath, ['--input-type=module', '-e', script], { stdio: ['ignore', 'pipe', 'pipe'] })
  let err = ''
  child.stderr.on('data', (d) => (err += d))
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve(signal ?? code)))
  let started
  try {
    const line = await withDeadline(
      new Promise((resolve) => child.stdout.once('data', (d) => resolve(d.toString()))),
      40000,
      'the desktop of the child to start',
      () => err,
    )
    started = JSON.parse(line)
  } catch (e) {
    child.kill('SIGKILL')
    throw e
  }
  assert.equal(started.pids.length, 3, `Xvfb, dbus-daemon and openbox: ${started.pids}`)
  child.kill('SIGTERM')
  assert.equal(await withDeadline(exited, 10000, 'the child to end'), 'SIGTERM')
  await allEnded(started.pids)
  assert.equal(existsSync(started.root), false, `${started.root} is left`)
})

test('a wait whose check never answers ends at its deadline, naming what it waited for', async () => {
  const never = waitFor(() => new Promise(() => {}), { timeout: 300, what: 'a reply that never comes' })
  await assert.rejects(
    withDeadline(never, 5000, 'waitFor to give up'),
    /timed out after 0.3 s waiting for a reply that never comes/,
  )
})

test('what a sanitizer reports in a process of the desktop fails the desktop, and nothing is left behind', async () => {
  const saved = process.env.ASAN_OPTIONS
  process.env.ASAN_OPTIONS = 'abort_on_error=1'
  const desktop = new Desktop()
  try {
    const path = /log_path=([^:]+)/.exec(desktop.env.ASAN_OPTIONS)?.[1]
    assert.ok(path?.startsWith(desktop.logDir), `the report goes to the desktop's logs: ${desktop.env.ASAN_OPTIONS}`)
    assert.match(desktop.env.ASAN_OPTIONS, /^abort_on_error=1:/, 'the options of the run are kept')
    writeFileSync(`${path}.4242`, 'ERROR: AddressSanitizer: heap-use-after-free on address 0x1\n')
  } finally {
    if (saved === undefined) delete process.env.ASAN_OPTIONS
    else process.env.ASAN_OPTIONS = saved
  }
  await assert.rejects(
    desktop.stop(),
    /sanitizer reported an error in sanitizer\.4242:\nERROR: AddressSanitizer: heap-use-after-free/,
  )
  assert.equal(existsSync(desktop.root), false)
})

test('without sanitizer options of its own, a desktop gives its programs none', async () => {
  const saved = process.env.ASAN_OPTIONS
  delete process.env.ASAN_OPTIONS
  try {
    const desktop = new Desktop()
    assert.equal(desktop.env.ASAN_OPTIONS, undefined)
    await desktop.stop()
  } finally {
    if (saved !== undefined) process.env.ASAN_OPTIONS = saved
  }
})
