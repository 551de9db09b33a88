// Every element the guided tour points at carries its anchor, so no step
// shows "nothing to see here" while its target is on screen.
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import type { Component } from 'vue'
import { i18n } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { TOUR_STEPS } from './steps'
import MacroActions from '@/macros/library/MacroActions.vue'
import EditorToolbar from '@/macros/editor/EditorToolbar.vue'
import CaptureActionsButton from '@/recording/CaptureActionsButton.vue'
import CaptureConfigModal from '@/recording/CaptureConfigModal.vue'
import RadialMenu from '@/macros/editor/RadialMenu.vue'
import { buildActionCatalogue } from '@/macros/editor/catalogue'

let shell: FakeShell
beforeEach(() => {
  i18n.global.locale.value = 'fr'
  shell = installFakeShell({ commands: { get_window_processes: () => [], list_window_processes: () => [] } })
})
afterEach(() => {
  shell.uninstall()
  document.body.innerHTML = ''
})

const toolbarProps = {
  isRunning: false,
  runDisabled: false,
  saveState: 'saved',
  canSave: true,
  saveText: 'Sauvegarder',
  shortcut: null,
}

describe('tour anchors', () => {
  it.each<[string, Component, Record<string, unknown>]>([
    ['create-macro', MacroActions, {}],
    ['run-button', EditorToolbar, toolbarProps],
    ['editor-shortcut', EditorToolbar, toolbarProps],
    ['capture-button', CaptureActionsButton, { variant: 'home' }],
    ['capture-modal', CaptureConfigModal, { isOpen: true }],
  ])('"%s" is on the element that shows it', async (anchor, component, props) => {
    expect(TOUR_STEPS.some((step) => step.target === `[data-tour="${anchor}"]`)).toBe(true)
    const wrapper = mount(component, { props, global: { plugins: [i18n] }, attachTo: document.body })
    await flushPromises()
    expect(document.querySelectorAll(`[data-tour="${anchor}"]`)).toHaveLength(1)
    wrapper.unmount()
  })

  it("names the radial menu's mouse group and its click as the tour points at them", async () => {
    const wrapper = mount(RadialMenu, {
      props: { isOpen: true, segments: buildActionCatalogue(), buttonPosition: { x: 400, y: 300 } },
      global: { plugins: [i18n] },
      attachTo: document.body,
    })
    await flushPromises()
    const mouse = document.querySelector('[data-tour="radial-seg-0-0-0"]')
    expect(mouse?.getAttribute('data-action') ?? mouse?.getAttribute('aria-label')).toBeTruthy()
    ;(mouse as SVGElement).dispatchEvent(new MouseEvent('click', { bubbles: true }))
    await flushPromises()
    expect(document.querySelectorAll('[data-tour="radial-seg-1-0-0"]')).toHaveLength(1)
    expect(TOUR_STEPS.map((step) => step.target)).toEqual(
      expect.arrayContaining(['[data-tour="radial-seg-0-0-0"]', '[data-tour="radial-seg-1-0-0"]']),
    )
    wrapper.unmount()
  })

  it('stays on the page the user opened at the last step', () => {
    // Clicking Help at the step before the last opens Help; the closing bubble does not take the user away.
    expect(TOUR_STEPS[TOUR_STEPS.length - 2].id).toBe('navHelp')
    expect(TOUR_STEPS[TOUR_STEPS.length - 1].route).toBeUndefined()
  })
})
