// The application commands through the real executable and the page transport: the
// search of the usual folders, a launch by path of a program the test wrote, and a macro
// action that launches it. The test ends every program it had launched.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { chmodSync, existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { invoke } from '../lib/page.js'

let desktop
let browser
let program
const launched = new Set()

// Stays until it is ended; a shell script, so the kernel runs it as "/bin/sh <path>".
function writeProgram(folder, name) {
  mkdirSync(folder, { recursive: true })
  const path = join(folder, name)
  writeFileSync(path, '#!/bin/sh\nwhile :; do sleep 1; done\n')
  chmodSync(path, 0o755)
  return path
}

function commandLine(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').filter(Boolean)
  } catch {
    return null
  }
}

// Alive, and not a zombie waiting to be collected.
function alive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z'
  } catch {
    return false
  }
}

function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1])
  } catch {
    return 0
  }
}

// The processes running the program, found by their command line. The shell forks for each
// "sleep", and until that child runs "sleep" it carries the shell's command line: a process
// whose parent is a copy is that child, not a copy of its own.
function runningCopies(path) {
  const found = readdirSync('/proc')
    .filter((d) => /^\d+$/.test(d))
    .map(Number)
    .filter((pid) => alive(pid) && (commandLine(pid) || []).includes(path))
  return found.filter((pid) => !found.includes(parentOf(pid)))
}

async function end(pid) {
  try {
    process.kill(pid, 'SIGTERM')
  } catch {}
  await waitFor(() => !alive(pid), { what: `process ${pid} to end`, timeout: 10000 })
  launched.delete(pid)
}

before(async () => {
  note('before-all hook')
  desktop = await new Desktop().start()
  browser = await desktop.startVelto()
  // A blank in the folder and in the name: the whole path is the program.
  program = writeProgram(join(desktop.root, 'my apps'), `velto tool ${process.pid}.sh`)
  // Named like the path's first word: it must never run.
  writeFileSync(join(desktop.root, 'my'), `#!/bin/sh\ntouch '${join(desktop.root, 'decoy ran')}'\n`)
  chmodSync(join(desktop.root, 'my'), 0o755)
})

after(async () => {
  note('after-all hook')
  for (const pid of launched) {
    try {
      process.kill(pid, 'SIGKILL')
    } catch {}
  }
  await desktop?.stop()
})

test('search_application_path answers a name that is nowhere with its error, and refuses a path', async () => {
  const name = `velto-no-such-app-${process.pid}`
  const missing = await invoke(browser, 'search_application_path', { processName: name })
  assert.equal(missing.ok, false)
  assert.deepEqual(missing.error, {
    category: 'element_not_found',
    message: `Application '${name}' not found in common locations`,
  })

  const path = await invoke(browser, 'search_application_path', { processName: '../bin/sh' })
  assert.equal(path.ok, false)
  assert.equal(
    path.error.message,
    "Invalid application name '../bin/sh': expected a bare file name, without '/' or '..'",
  )
})

test('execute_application_launch starts the program at the path and answers its process id', async () => {
  const r = await invoke(browser, 'execute_application_launch', {
    params: { selection_mode: 'browse', application_path: program, application_name: 'Tool' },
  })
  assert.ok(r.ok, JSON.stringify(r.error))
  const name = `velto tool ${process.pid}`
  assert.deepEqual(Object.keys(r.value), ['success', 'message', 'action_performed', 'process_id'])
  assert.equal(r.value.success, true)
  assert.equal(r.value.message, `Application '${name}' launched successfully`)
  assert.equal(r.value.action_performed, `Launched ${name}`)
  const pid = r.value.process_id
  assert.equal(typeof pid, 'number')
  launched.add(pid)
  assert.ok(alive(pid), `process ${pid} is not running`)
  await waitFor(() => (commandLine(pid) || []).includes(program), {
    what: 'the launched program running the script',
    detail: () => JSON.stringify(commandLine(pid)),
  })
  assert.deepEqual(commandLine(pid), ['/bin/sh', program])
  assert.ok(!existsSync(join(desktop.root, 'decoy ran')))
  await end(pid)
})

test('a launch of a path with nothing there fails with its category', async () => {
  const nothing = join(desktop.root, 'nothing here')
  const r = await invoke(browser, 'execute_application_launch', {
    params: { selection_mode: 'browse', application_path: nothing },
  })
  assert.equal(r.ok, false)
  assert.deepEqual(r.error, { category: 'element_not_found', message: `File not found: ${nothing}` })
  assert.ok(!existsSync(nothing))

  const unread = await invoke(browser, 'execute_application_launch', { params: { application_path: program } })
  assert.equal(unread.ok, false)
  assert.equal(
    unread.error,
    'invalid args `params` for command `execute_application_launch`: missing field `selection_mode`',
  )
  assert.deepEqual(runningCopies(program), [])
})

test('a macro action launches the program too', async () => {
  const r = await invoke(browser, 'execute_macro_actions', {
    actions: [
      {
        id: 'launch',
        action_type: 'launch_app',
        parameters: { selectionMode: 'existing', applicationPath: program },
      },
    ],
  })
  assert.ok(r.ok, JSON.stringify(r.error))
  const copies = await waitFor(
    () => {
      const found = runningCopies(program)
      return found.length > 0 ? found : null
    },
    { what: 'the program started by the action' },
  )
  for (const pid of copies) launched.add(pid)
  assert.equal(copies.length, 1)
  await end(copies[0])

  const failed = await invoke(browser, 'execute_macro_actions', {
    actions: [{ id: 'launch', action_type: 'launch-app', parameters: { selection_mode: 'existing' } }],
  })
  assert.equal(failed.ok, false)
  assert.deepEqual(failed.error, { System: { InputInit: { details: 'No application path available' } } })
})
