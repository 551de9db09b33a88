// Unmounts what a file's tests mounted after each of them. The test library keeps one
// flag for the whole worker and refuses a second registration, yet files that share a
// worker each register their own: the flag left by the file before is cleared first,
// and the hook goes to this file's afterEach.
import { afterEach } from 'vitest'
import { disableAutoUnmount, enableAutoUnmount } from '@vue/test-utils'

export function autoUnmount(): void {
  disableAutoUnmount()
  enableAutoUnmount(afterEach)
}
