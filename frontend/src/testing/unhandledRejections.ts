// Page tests: a promise that rejects with no one to handle it fails the test during
// which it happened, instead of only a line at the end of the whole run. In the page a
// rejection like that reaches the user as a bare toast at best.
import { afterAll, afterEach } from 'vitest'

// Taken before any test can install fake timers.
const realSetImmediate = globalThis.setImmediate
const unhandled = new Map<Promise<unknown>, unknown>()

function onUnhandled(reason: unknown, promise: Promise<unknown>): void {
  unhandled.set(promise, reason)
}
// Handled late after all (Node first reported it): not a fault of the page.
function onHandledLate(promise: Promise<unknown>): void {
  unhandled.delete(promise)
}
process.on('unhandledRejection', onUnhandled)
process.on('rejectionHandled', onHandledLate)
afterAll(() => {
  process.off('unhandledRejection', onUnhandled)
  process.off('rejectionHandled', onHandledLate)
})

function describeReason(reason: unknown): string {
  if (reason instanceof Error) return reason.stack ?? reason.message
  try {
    return typeof reason === 'string' ? reason : JSON.stringify(reason)
  } catch {
    return String(reason)
  }
}

afterEach(async () => {
  // Node reports a rejection once the microtasks of its turn have run: one more turn.
  await new Promise<void>((resolve) => realSetImmediate(resolve))
  if (unhandled.size === 0) return
  const reasons = [...unhandled.values()].map(describeReason)
  unhandled.clear()
  throw new Error(`unhandled promise rejection during this test:\n${reasons.join('\n')}`)
})
