// One ticking clock per window for every relative time shown on the page.
import { computed, ref, type ComputedRef } from 'vue'
import { onVisit } from './visits'

export const CLOCK_TICK_MS = 1000

const currentTime = ref(Date.now())
let users = 0
let timer: ReturnType<typeof setInterval> | undefined

function addUser(): void {
  users++
  if (users === 1 && !timer) {
    timer = setInterval(() => {
      currentTime.value = Date.now()
    }, CLOCK_TICK_MS)
  }
}

function removeUser(): void {
  users = Math.max(0, users - 1)
  if (users === 0 && timer) {
    clearInterval(timer)
    timer = undefined
  }
}

/**
 * Call from a component's setup: the clock ticks while any user is shown. A user in a
 * view put away (KEPT_VIEWS) holds the time it had, so the ticks draw only what shows,
 * and follows the clock again when shown.
 */
export function useClock(): { currentTime: ComputedRef<number> } {
  const shown = ref(false)
  let held = currentTime.value
  onVisit(
    () => {
      shown.value = true
      addUser()
    },
    () => {
      held = currentTime.value
      shown.value = false
      removeUser()
    },
  )
  return { currentTime: computed(() => (shown.value ? currentTime.value : held)) }
}

export function clockUserCount(): number {
  return users
}
