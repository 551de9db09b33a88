// The task dialog, loaded with the view's chunk when it is part of the page.
// It is looked up rather than imported so that the list still builds and
// shows while the dialog is not there; then nothing opens.
import { defineAsyncComponent, defineComponent, h, type Component } from 'vue'

const loaders = import.meta.glob<{ default: Component }>('./taskModal/TaskModal.vue')
const load = loaders['./taskModal/TaskModal.vue']
const Dialog = load ? defineAsyncComponent(load) : undefined

export default defineComponent({
  name: 'TaskModal',
  inheritAttrs: false,
  setup(_props, { attrs }) {
    return () => (Dialog ? h(Dialog, attrs) : null)
  },
})
