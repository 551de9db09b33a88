// Files that share a worker share its document and its loaded modules (see the test
// projects in vite.config.ts). What a file leaves there is put back once its tests are
// done, so that the next file starts as if it had the worker to itself: components it
// left mounted are unmounted (their listeners on the document and their entries in
// module-level lists go with them), fake timers are put back, and the document loses
// its focus and the elements left in its body.
import { afterAll, vi } from 'vitest'
import { config, type VueWrapper } from '@vue/test-utils'

const TRACKED = Symbol.for('velto.testing.mountedWrappers')
const registry = globalThis as { [TRACKED]?: Set<VueWrapper> }
// The test library is loaded once per worker, its plugins with it: one registration.
if (!registry[TRACKED]) {
  const created = new Set<VueWrapper>()
  registry[TRACKED] = created
  config.plugins.VueWrapper.install((wrapper) => {
    created.add(wrapper)
    return {}
  })
}
const wrappers = registry[TRACKED]

// Some files set the time zone for their own dates (process.env.TZ): the next file starts
// in the zone the worker started in.
const ZONE = Symbol.for('velto.testing.startZone')
const zones = globalThis as { [ZONE]?: string | undefined }
if (!(ZONE in zones)) zones[ZONE] = process.env.TZ
if (zones[ZONE] === undefined) delete process.env.TZ
else process.env.TZ = zones[ZONE]

function isRoot(wrapper: VueWrapper): boolean {
  return (wrapper as unknown as { __app?: unknown }).__app != null
}

afterAll(() => {
  for (const wrapper of wrappers) {
    if (isRoot(wrapper) && wrapper.vm?.$.isUnmounted !== true) wrapper.unmount()
  }
  wrappers.clear()
  vi.useRealTimers()
  if (typeof document === 'undefined') return
  ;(document.activeElement as HTMLElement | null)?.blur?.()
  document.body.replaceChildren()
})
