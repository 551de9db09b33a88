// The guided tour's state, one per window: which step shows, and what the
// macros view is asked to do for it.
import { computed, ref } from 'vue'
import { SettingsService } from '@/settings/SettingsService'
import { reportError } from '@/services/toasts'
import { TOUR_STEPS, type EditorAction } from './steps'

export const COMPLETED_KEY = 'onboarding.completed'

type Navigator = (path: string) => unknown

const active = ref(false)
const index = ref(0)
const pendingEditorAction = ref<EditorAction | null>(null)
let navigator: Navigator | undefined

export function setTourNavigator(navigate: Navigator | undefined): void {
  navigator = navigate
}

const currentStep = computed(() => TOUR_STEPS[index.value])
const stepCount = TOUR_STEPS.length
const isFirstStep = computed(() => index.value === 0)
const isLastStep = computed(() => index.value === stepCount - 1)

async function goTo(next: number): Promise<void> {
  index.value = next
  const step = TOUR_STEPS[next]
  pendingEditorAction.value = step.editorAction ?? null
  if (step.route && navigator) await navigator(step.route)
}

function snapshot(): Record<string, string> | undefined {
  return typeof window === 'undefined' ? undefined : window.__VELTO_SETTINGS__
}

async function markCompleted(): Promise<void> {
  const settings = snapshot()
  if (settings) settings[COMPLETED_KEY] = 'true'
  try {
    await SettingsService.setSetting(COMPLETED_KEY, 'true')
  } catch (error) {
    reportError(error, 'Saving the guided tour state')
  }
}

function finish(): Promise<void> {
  active.value = false
  pendingEditorAction.value = null
  return markCompleted()
}

async function start(): Promise<void> {
  active.value = true
  await goTo(0)
}

async function next(): Promise<void> {
  if (!active.value) return
  if (isLastStep.value) await finish()
  else await goTo(index.value + 1)
}

async function previous(): Promise<void> {
  if (!active.value || isFirstStep.value) return
  await goTo(index.value - 1)
}

async function skip(): Promise<void> {
  if (active.value) await finish()
}

/** Starts the tour for a user who has no macro yet; one who has some never sees it by itself. */
async function startIfFirstLaunch(countMacros: () => Promise<number>): Promise<boolean> {
  if (snapshot()?.[COMPLETED_KEY] === 'true') return false
  let count: number
  try {
    count = await countMacros()
  } catch {
    // Tried again at the next start.
    return false
  }
  if (count === 0) {
    await start()
    return true
  }
  await markCompleted()
  return false
}

export function useOnboarding() {
  return {
    active,
    index,
    currentStep,
    pendingEditorAction,
    stepCount,
    isFirstStep,
    isLastStep,
    start,
    next,
    previous,
    skip,
    startIfFirstLaunch,
  }
}

/** Back to a fresh window (tests). */
export function resetOnboarding(): void {
  active.value = false
  index.value = 0
  pendingEditorAction.value = null
  navigator = undefined
}
