// CPU time of the shell and of its web processes: on a busy machine a time per call or per
// frame mostly tells how long the work waited for a core, its CPU time what it cost.
import { readFileSync } from 'node:fs'
import { VELTO_EXE } from '../e2e/lib/fixture.js'

const TICK_MS = 10 // clock ticks of /proc/<pid>/stat

/** CPU time so far, in ms, of the desktop's shell and of its web processes. */
export function cpuTime(desktop) {
  const used = { shell: 0, web: 0 }
  for (const { pid, cmd } of desktop.velto.members()) {
    const kind = cmd === VELTO_EXE ? 'shell' : cmd.endsWith('/WebKitWebProcess') ? 'web' : null
    if (!kind) continue
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
      used[kind] += (Number(fields[11]) + Number(fields[12])) * TICK_MS
    } catch {}
  }
  return used
}

/** What `work` answers, and the CPU time in ms the shell and its web processes spent meanwhile. */
export async function measured(desktop, work) {
  const before = cpuTime(desktop)
  const result = await work()
  const after = cpuTime(desktop)
  return { result, shell: after.shell - before.shell, web: after.web - before.web }
}
