// Page entry: the workbench mounts into #root.
const root = document.getElementById('root');
if (root) root.textContent = 'Zentrova';
